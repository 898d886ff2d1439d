/*
 * Builds the table of archive formats that the 7-Zip library reports and creates archive readers
 * and writers from it. GetCodecs runs Load on first use and shares the one table from then on.
 * Load copies the handler properties into CArcInfo entries, whose tests then compare a file's
 * extension or leading bytes. A format index is a position in Formats, which can differ from the
 * library's own numbering because handlers without a usable name or class ID are skipped.
 */
#include "sources/archives/CCodecs.h"

#include "base/LogManager.h"
#include "base/Strings.h"
#include "sources/archives/PropValue.h"
#include "sources/archives/SevenZipLibrary.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace
{
std::vector<WString> SplitWords(const WString& text)
{
    std::vector<WString> words;
    SplitByWhitespace(text, words);
    return words;
}

// Several signatures, each after a byte that gives its length.
std::vector<std::vector<uint8_t>> SplitSignatures(const uint8_t* bytes, uint32_t size)
{
    std::vector<std::vector<uint8_t>> signatures;
    uint32_t pos = 0;
    while (pos < size)
    {
        const uint32_t length = bytes[pos++];
        // A zero length, or one that runs past the end, stops the split and keeps the signatures
        // already found. The bytes 2, A, B, 1, C give "AB" and "C"; if the last length were 3,
        // only "AB" would remain.
        if (length == 0 || length > size - pos)
            break;
        signatures.emplace_back(bytes + pos, bytes + pos + length);
        pos += length;
    }
    return signatures;
}
} // namespace

// Works in any case because Load stores the extensions in lower case. The extension is compared
// whole, so it must come without a dot if the table has none.
bool CArcInfo::HasExtension(const WString& extension) const
{
    WString lower = extension;
    MakeLower(lower);
    return std::find(Extensions.begin(), Extensions.end(), lower) != Extensions.end();
}

// Either sign is enough: the keep-name flag or at least one added extension.
bool CArcInfo::IsSingleStream() const
{
    return (Flags & z7::NArcInfoFlags::kKeepName) != 0 || !AddExtensions.empty();
}

// One matching signature is enough, and a format without signatures does not match. The head must
// hold all the bytes from the offset on: with offset 4 and a 3-byte signature, at least 7 are
// needed.
bool CArcInfo::MatchesSignature(const uint8_t* head, size_t size) const
{
    for (const auto& signature : Signatures)
    {
        // The offset is compared first because the sizes are unsigned: for a head shorter than the
        // offset, the subtraction would wrap to a huge value and let memcmp read past the end.
        if (SignatureOffset <= size && signature.size() <= size - SignatureOffset &&
            std::memcmp(head + SignatureOffset, signature.data(), signature.size()) == 0)
            return true;
    }
    return false;
}

// Appends to Formats without clearing it, so it is meant to run once per object. The name and
// class ID are required; a handler lacking another property is still listed. False when the
// library is missing or no handler was usable.
bool CCodecs::Load()
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    if (!lib)
        return false;
    uint32_t count = 0;
    if (lib->GetNumberOfFormats(&count) != z7::S_OK)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        CArcInfo info;
        PropValue value;
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kName, value.Out()) != z7::S_OK ||
            !value.GetText(info.Name))
            continue;
        const uint8_t* bytes = nullptr;
        uint32_t size = 0;
        // The size must be exactly that of a GUID, since the copy below takes that many bytes.
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kClassID, value.Out()) != z7::S_OK ||
            !value.GetBytes(bytes, size) || size != sizeof(z7::GUID))
            continue;
        std::memcpy(&info.ClassID, bytes, sizeof(z7::GUID));

        WString text;
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kExtension, value.Out()) == z7::S_OK &&
            value.GetText(text))
        {
            // HasExtension lower-cases only its argument and relies on this. The added extensions
            // below keep their case.
            MakeLower(text);
            info.Extensions = SplitWords(text);
        }
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kAddExtension, value.Out()) ==
                z7::S_OK &&
            value.GetText(text))
            info.AddExtensions = SplitWords(text);
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kUpdate, value.Out()) == z7::S_OK)
            info.UpdateEnabled = value.IsTrue();
        uint64_t number = 0;
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kFlags, value.Out()) == z7::S_OK &&
            value.GetUInt64(number))
            info.Flags = uint32_t(number);
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kSignatureOffset, value.Out()) ==
                z7::S_OK &&
            value.GetUInt64(number))
            info.SignatureOffset = uint32_t(number);
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kSignature, value.Out()) == z7::S_OK &&
            value.GetBytes(bytes, size) && size > 0)
            info.Signatures.emplace_back(bytes, bytes + size);
        // Adds to the single signature above, so a format that reports both kinds is matched by
        // any of them.
        if (lib->GetHandlerProperty2(i, z7::NHandlerPropID::kMultiSignature, value.Out()) ==
                z7::S_OK &&
            value.GetBytes(bytes, size))
        {
            auto more = SplitSignatures(bytes, size);
            info.Signatures.insert(info.Signatures.end(), more.begin(), more.end());
        }
        // The library may lack this entry point. When the call fails, the pointer is set to null
        // so that nothing the call left in it is used.
        if (lib->GetIsArc && lib->GetIsArc(i, &info.IsArc) != z7::S_OK)
            info.IsArc = nullptr;
        Formats.push_back(std::move(info));
    }
    return !Formats.empty();
}

// Creates the object by class ID, so the table's index need not agree with the library's. The
// caller receives the object's reference and must release it. Null when the library is missing,
// the index is out of range or the creation fails.
z7::IInArchive* CCodecs::CreateInArchive(size_t formatIndex) const
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    if (!lib || formatIndex >= Formats.size())
        return nullptr;
    void* object = nullptr;
    if (lib->CreateObject(&Formats[formatIndex].ClassID, &z7::IID_IInArchive, &object) != z7::S_OK)
        return nullptr;
    return static_cast<z7::IInArchive*>(object);
}

z7::IOutArchive* CCodecs::CreateOutArchive(size_t formatIndex) const
{
    SevenZipLibrary* lib = SevenZipLibrary::Get();
    // Formats the library can only read are refused here, before an object is asked for.
    if (!lib || formatIndex >= Formats.size() || !Formats[formatIndex].UpdateEnabled)
        return nullptr;
    void* object = nullptr;
    if (lib->CreateObject(&Formats[formatIndex].ClassID, &z7::IID_IOutArchive, &object) != z7::S_OK)
        return nullptr;
    return static_cast<z7::IOutArchive*>(object);
}

// Compares exactly, case included, and the first match wins. The result -1 must be checked;
// converted to size_t it becomes a huge index, which the create methods answer with null.
int CCodecs::FindFormat(const WString& name) const
{
    for (size_t i = 0; i < Formats.size(); ++i)
        if (Formats[i].Name == name)
            return int(i);
    return -1;
}

// Keeps the order in which extensions first appear in the table; the set only filters out repeats
// shared by several formats.
std::vector<WString> CCodecs::GetAllExtensions() const
{
    std::vector<WString> all;
    std::set<WString> seen;
    for (const CArcInfo& info : Formats)
        for (const WString& ext : info.Extensions)
            if (seen.insert(ext).second)
                all.push_back(ext);
    return all;
}

// The table is not freed, so the pointer stays valid until the process ends. C++ runs the
// initializer once even when several threads arrive together. A failure is also final: it is
// logged once, and later calls return null without trying again.
CCodecs* GetCodecs()
{
    // Built once; a registry that could not be loaded stays null.
    static CCodecs* const codecs = []() -> CCodecs*
    {
        auto* made = new CCodecs;
        if (made->Load())
            return made;
        delete made;
        LogLine(u"No archive formats: archives are read as plain files", LOG_ERROR);
        return nullptr;
    }();
    return codecs;
}
