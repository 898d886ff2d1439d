#include "base/UnicodeLibrary.h"

#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <unicode/uvernum.h>

#include <dlfcn.h>

#include <mutex>

#define VARKEL_ICU_TEXT(x) #x
#define VARKEL_ICU_SYMBOL(name) VARKEL_ICU_TEXT(name)
#define VARKEL_ICU_NUMBER(n) VARKEL_ICU_TEXT(n)

namespace
{
std::mutex g_loadLock;
bool g_asked = false;
std::string g_folder;

std::string PathOf(const std::string& file)
{
    return g_folder.empty() ? file : g_folder + "/" + file;
}

void* Open(const std::string& file)
{
    void* library = ::dlopen(PathOf(file).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        const char* why = ::dlerror();
        LogLine(u"Unicode library not loaded: " + Utf8ToWide(why ? why : file), LOG_ERROR);
    }
    return library;
}

const IcuApi* Load()
{
    // Kept loaded for the rest of the process: converters and collators
    // handed out live until exit.
    void* common = Open(IcuCommonLibraryName());
    if (!common)
        return nullptr;
    void* i18n = Open(IcuI18nLibraryName());
    if (!i18n)
        return nullptr;
    static IcuApi api;
    bool complete = true;
#define VARKEL_ICU_RESOLVE(library, name)                                                          \
    api.name = reinterpret_cast<decltype(&::name)>(::dlsym(library, VARKEL_ICU_SYMBOL(name)));     \
    complete = complete && api.name != nullptr;
#define VARKEL_ICU_RESOLVE_COMMON(name) VARKEL_ICU_RESOLVE(common, name)
#define VARKEL_ICU_RESOLVE_I18N(name) VARKEL_ICU_RESOLVE(i18n, name)
    VARKEL_ICU_COMMON_FUNCTIONS(VARKEL_ICU_RESOLVE_COMMON)
    VARKEL_ICU_I18N_FUNCTIONS(VARKEL_ICU_RESOLVE_I18N)
#undef VARKEL_ICU_RESOLVE_I18N
#undef VARKEL_ICU_RESOLVE_COMMON
#undef VARKEL_ICU_RESOLVE
    if (!complete)
    {
        LogLine(u"Unicode library not used: " + Utf8ToWide(IcuCommonLibraryName()) +
                    u" lacks a function we call",
                LOG_ERROR);
        return nullptr;
    }
    return &api;
}
} // namespace

std::string IcuCommonLibraryName()
{
    return "libicuuc.so." VARKEL_ICU_NUMBER(U_ICU_VERSION_MAJOR_NUM);
}

std::string IcuI18nLibraryName()
{
    return "libicui18n.so." VARKEL_ICU_NUMBER(U_ICU_VERSION_MAJOR_NUM);
}

bool SetIcuLibraryFolder(const std::string& folder)
{
    std::lock_guard lock(g_loadLock);
    if (g_asked)
        return false;
    g_folder = folder;
    return true;
}

const IcuApi* LoadIcuApi()
{
    static const IcuApi* const api = []
    {
        std::lock_guard lock(g_loadLock);
        g_asked = true;
        return Load();
    }();
    return api;
}
