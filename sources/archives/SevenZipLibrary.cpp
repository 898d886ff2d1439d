/*
 * Loads the 7-Zip shared library at most once, checks that its binary interface matches the
 * declarations used here, and converts strings between the two sides. The first Get runs Load,
 * which binds the functions by name and then has CheckLayout compare interface ids, one virtual
 * table slot and the string width before a pointer is handed out. The path and the flag that
 * freezes it share one lock, so a path must be set before the first Get. Of the string helpers,
 * AllocLibraryString alone needs the loaded library.
 */
#include "sources/archives/SevenZipLibrary.h"

#include "base/LogManager.h"
#include "platform/Utf8.h"
#include "third_party/sevenzip/SevenZipInterfaces.h"

#include <cstring>
#include <mutex>
#include <string.h>

namespace
{
// Guards g_asked and g_path, and is held just while they are read or changed, not during the load.
std::mutex g_loadLock;
bool g_asked = false;
std::string g_path = "/usr/lib/p7zip/7z.so";

void LogRefusal(const std::string& why)
{
    LogLine(u"7-Zip library not used: " + Utf8ToWide(why), LOG_ERROR);
}

// The type of the member passed in decides the signature the symbol is cast to; the cast itself
// checks nothing. A symbol that is not found leaves the member null and answers false.
template <class F> bool Bind(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(GetSharedLibrarySymbol(library, name));
    return function != nullptr;
}
} // namespace

bool SetSevenZipLibraryPath(const std::string& path)
{
    std::lock_guard lock(g_loadLock);
    if (g_asked)
        return false;
    g_path = path;
    return true;
}

SevenZipLibrary* SevenZipLibrary::Get()
{
    // Threads that arrive together wait for a single initialisation and then share its result, a
    // null one included.
    static SevenZipLibrary* const library = []() -> SevenZipLibrary*
    {
        std::string path;
        {
            std::lock_guard lock(g_loadLock);
            // Set under the same lock as the copy below, so a new path either arrives before it is
            // read or is refused.
            g_asked = true;
            path = g_path;
        }
        // Kept for the life of the process: handlers made from it may be
        // released as late as static destruction.
        auto* lib = new SevenZipLibrary;
        if (lib->Load(path))
            return lib;
        // The destructor also unloads a library that was opened but failed a later step.
        delete lib;
        return nullptr;
    }();
    return library;
}

SevenZipLibrary::~SevenZipLibrary()
{
    if (m_library)
        UnloadSharedLibrary(m_library);
}

bool SevenZipLibrary::Load(const std::string& path)
{
    std::string error;
    m_library = LoadSharedLibrary(path, error);
    if (!m_library)
    {
        LogRefusal(error);
        return false;
    }
    if (!Bind(m_library, "CreateObject", CreateObject) ||
        !Bind(m_library, "GetNumberOfFormats", GetNumberOfFormats) ||
        !Bind(m_library, "GetHandlerProperty2", GetHandlerProperty2) ||
        !Bind(m_library, "SysAllocString", SysAllocString) ||
        !Bind(m_library, "SysFreeString", SysFreeString) ||
        !Bind(m_library, "SysStringByteLen", SysStringByteLen) ||
        !Bind(m_library, "VariantClear", VariantClear))
    {
        LogRefusal(path + " lacks a function of the archive interface");
        return false;
    }
    // The result is ignored: without this export GetIsArc stays null, and a caller has to test it
    // before the call.
    Bind(m_library, "GetIsArc", GetIsArc);
    if (!CheckLayout())
        return false;
    LogLine(u"7-Zip library loaded: " + Utf8ToWide(path));
    return true;
}

bool SevenZipLibrary::CheckLayout()
{
    struct Id
    {
        const char* symbol;
        z7::GUID ours;
    };
    const Id ids[] = {
        {"IID_IProgress", z7::IID_IProgress},
        {"IID_ISequentialInStream", z7::IID_ISequentialInStream},
        {"IID_ISequentialOutStream", z7::IID_ISequentialOutStream},
        {"IID_IInStream", z7::IID_IInStream},
        {"IID_IStreamGetSize", z7::IID_IStreamGetSize},
        {"IID_ICryptoGetTextPassword", z7::IID_ICryptoGetTextPassword},
        {"IID_IArchiveOpenCallback", z7::IID_IArchiveOpenCallback},
        {"IID_IArchiveExtractCallback", z7::IID_IArchiveExtractCallback},
        {"IID_IArchiveOpenVolumeCallback", z7::IID_IArchiveOpenVolumeCallback},
        {"IID_IInArchiveGetStream", z7::IID_IInArchiveGetStream},
        {"IID_IInArchive", z7::IID_IInArchive},
        {"IID_IOutStream", z7::IID_IOutStream},
        {"IID_ICryptoGetTextPassword2", z7::IID_ICryptoGetTextPassword2},
        {"IID_ISetProperties", z7::IID_ISetProperties},
        {"IID_IArchiveUpdateCallback", z7::IID_IArchiveUpdateCallback},
        {"IID_IArchiveUpdateCallback2", z7::IID_IArchiveUpdateCallback2},
        {"IID_IOutArchive", z7::IID_IOutArchive},
    };
    for (const Id& id : ids)
    {
        // The symbol is a data object, so its address is read as a GUID and compared by value.
        const auto* theirs =
            static_cast<const z7::GUID*>(GetSharedLibrarySymbol(m_library, id.symbol));
        if (!theirs || !(*theirs == id.ours))
        {
            LogRefusal(std::string("its ") + id.symbol + " differs from ours");
            return false;
        }
    }

    // A handler's table: two header words, then QueryInterface, AddRef,
    // Release and IInArchive's operations. A virtual destructor in the
    // library's IUnknown would put two slots in front of Open.
    const auto* table = static_cast<void* const*>(
        GetSharedLibrarySymbol(m_library, "_ZTVN8NArchive4NZip8CHandlerE"));
    // The mangled name includes the parameter types, so a library that declares Open with other
    // types has no such symbol and is refused.
    void* open = GetSharedLibrarySymbol(
        m_library, "_ZN8NArchive4NZip8CHandler4OpenEP9IInStreamPKmP20IArchiveOpenCallback");
    if (!table || !open)
    {
        LogRefusal("its interface layout cannot be checked");
        return false;
    }
    // The symbol marks the start of the table's header, while slots count from the first function,
    // hence the 2 added.
    if (table[2 + z7::kInArchiveOpenSlot] != open)
    {
        LogRefusal("its IInArchive slots differ from ours");
        return false;
    }

    // Two characters of 4 bytes measure 8. A null probe counts as 0 bytes and is refused as well.
    z7::BSTR probe = SysAllocString(L"ab");
    const uint32_t bytes = probe ? SysStringByteLen(probe) : 0;
    if (probe)
        SysFreeString(probe);
    if (bytes != 2 * sizeof(wchar_t))
    {
        LogRefusal("its strings are not 4-byte characters");
        return false;
    }
    return true;
}

// Null gives an empty string, and a value above 0x10FFFF becomes U+FFFD.
WString WideFromLibrary(const wchar_t* text)
{
    WString out;
    if (!text)
        return out;
    for (; *text; ++text)
    {
        const uint32_t c = uint32_t(*text);
        if (c < 0x10000)
            out.push_back(WChar(c));
        else if (c <= 0x10FFFF)
        {
            // For U+1F600 the remainder is 0xF600: its upper bits, 0x3D, give 0xD83D and its lower
            // ten, 0x200, give 0xDC00 + 0x200 = 0xDE00.
            out.push_back(WChar(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(WChar(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
        else
            out.push_back(WChar(0xFFFD));
    }
    return out;
}

std::wstring WideForLibrary(const WString& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const uint32_t c = text[i];
        // The bound is tested before the next unit is read, so a high surrogate at the very end
        // takes the other branch unchanged.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
        {
            out.push_back(wchar_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00)));
            // The low surrogate is already part of the character just stored.
            ++i;
        }
        else
            out.push_back(wchar_t(c));
    }
    return out;
}

z7::BSTR AllocLibraryString(const WString& text)
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    if (!lib)
        return nullptr;
    std::wstring wide = WideForLibrary(text);
    z7::BSTR result = lib->SysAllocString(wide.c_str());
    // This copy may hold a password, so it is erased here; the caller still owns the text and the
    // returned string.
    WipeString(wide);
    return result;
}

void WipeString(WString& text)
{
    // The erase must come before clear, which sets the size to 0, and explicit_bzero is a call the
    // compiler may not drop as a dead store.
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size() * sizeof(WChar));
    text.clear();
}

void WipeString(std::wstring& text)
{
    if (!text.empty())
        ::explicit_bzero(text.data(), text.size() * sizeof(wchar_t));
    text.clear();
}
