/*
 * Opens one archive from disk and answers questions about its items by index. Open resets the
 * position, hands a remembered password to the open callback, lets the link find the format and
 * stores the password used; Close must come before the next Open. The getters reach the handler
 * through GetInArchive and fall back to 0, false or "?" when nothing is open or a property cannot
 * be read. Callers move m_nCurrentItem themselves and must keep it below m_nItemCount.
 */
#include "sources/archives/CArchive7z.h"

#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "sources/archives/ArchiveLink.h"
#include "sources/archives/ArchiveOpenCallback.h"
#include "sources/archives/CCodecs.h"
#include "sources/archives/PasswordManager.h"
#include "sources/archives/PropValue.h"
#include "sources/archives/SevenZipLibrary.h"

namespace
{
constexpr const WChar* kLib7zSource = u"Lib7z";
} // namespace

CArchive7z::CArchive7z() = default;

CArchive7z::~CArchive7z()
{
    Close();
}

int CArchive7z::Open(const WString& path)
{
    m_nCurrentItem = 0;
    m_nItemCount = 0;
    if (GetInArchive())
        ReportAssertion(u"0 == GetInArchive()", kLib7zSource, __LINE__);

    ComPtr<CArchiveOpenCallback> callback(new CArchiveOpenCallback(path));
    // Supplied before the link opens anything, so the callback already holds it when the handler
    // asks for a password. The local copy is wiped once the callback has its own.
    WString remembered = CPasswordManagerFor7z::GetInstance().GetPassword(path);
    if (!remembered.empty())
    {
        callback->m_bPasswordIsDefined = true;
        callback->m_strPassword = remembered;
        WipeString(remembered);
    }

    if (m_pArchiveLink)
        ReportAssertion(u"0 == m_pArchiveLink", kLib7zSource, __LINE__);
    // Created before the checks that can fail, which is why a failed open also needs a Close.
    m_pArchiveLink = std::make_unique<CArchiveLink>();

    if (!PathFileExistsLong(path))
        return 1;
    const CCodecs* codecs = GetCodecs();
    if (!codecs || !m_pArchiveLink->Open(*codecs, path, callback.Get()))
        return 1;

    // Reached only after a successful open, so a password that failed to open the archive is not
    // stored by this call.
    if (callback->m_bPasswordIsDefined)
    {
        m_strPassword = callback->m_strPassword;
        CPasswordManagerFor7z::GetInstance().SetPassword(path, m_strPassword);
    }
    // A count that cannot be read leaves 0 items, and the open still succeeds.
    uint32_t count = 0;
    if (GetInArchive()->GetNumberOfItems(&count) == z7::S_OK)
        m_nItemCount = count;
    return 0;
}

// Can be called repeatedly or without an open archive. The item position and count keep their old
// values until the next Open resets them.
void CArchive7z::Close()
{
    WipeString(m_strPassword);
    if (m_pArchiveLink)
        m_pArchiveLink->Close();
    m_pArchiveLink.reset();
}

z7::IInArchive* CArchive7z::GetInArchive() const
{
    return m_pArchiveLink ? m_pArchiveLink->GetArchive() : nullptr;
}

WString CArchive7z::GetItemPath() const
{
    return GetItemPath(m_nCurrentItem);
}

WString CArchive7z::GetItemPath(uint32_t index) const
{
    WString path;
    PropValue value;
    z7::IInArchive* archive = GetInArchive();
    if (!archive || archive->GetProperty(index, z7::kpidPath, value.Out()) != z7::S_OK ||
        !value.GetText(path))
        return u"?";
    ReplaceChar(path, u'\\', u'/');
    return path;
}

bool CArchive7z::IsDir() const
{
    return IsDir(m_nCurrentItem);
}

bool CArchive7z::IsDir(uint32_t index) const
{
    PropValue value;
    z7::IInArchive* archive = GetInArchive();
    return archive && archive->GetProperty(index, z7::kpidIsDir, value.Out()) == z7::S_OK &&
           value.IsTrue();
}

bool CArchive7z::GetSizeIfKnown(uint64_t& size) const
{
    // Zeroed first, which lets GetSize ignore the result and still return 0 for an unknown size.
    size = 0;
    PropValue value;
    z7::IInArchive* archive = GetInArchive();
    return archive && archive->GetProperty(m_nCurrentItem, z7::kpidSize, value.Out()) == z7::S_OK &&
           value.GetUInt64(size);
}

uint64_t CArchive7z::GetSize() const
{
    uint64_t size = 0;
    GetSizeIfKnown(size);
    return size;
}

DWORD CArchive7z::GetAttributes() const
{
    PropValue value;
    uint64_t attributes = 0;
    z7::IInArchive* archive = GetInArchive();
    if (!archive || archive->GetProperty(m_nCurrentItem, z7::kpidAttrib, value.Out()) != z7::S_OK ||
        !value.GetUInt64(attributes))
        return 0;
    // A value with the Unix flag 0x8000 carries the file mode in its high word. For example,
    // 0x81B68020 (mode 0666 on a regular file) would appear to have bit 0x20000 set; masking with
    // 0x7FFF leaves 0x20. Values without the flag pass unchanged.
    DWORD result = DWORD(attributes);
    // Only the Windows bits belong in the item's attributes (0x20000 is the
    // stream-item bit here).
    if (result & z7::kUnixExtension)
        result &= 0x7FFF;
    return result;
}

// The three public time getters differ only in the property they pass here; an unreadable time
// becomes 0.
uint64_t CArchive7z::GetFileTime(z7::PROPID id) const
{
    PropValue value;
    z7::IInArchive* archive = GetInArchive();
    if (!archive || archive->GetProperty(m_nCurrentItem, id, value.Out()) != z7::S_OK)
        return 0;
    return value.GetFileTime();
}

FILETIME CArchive7z::GetCreationTime() const
{
    return U64ToFileTime(GetFileTime(z7::kpidCTime));
}

FILETIME CArchive7z::GetLastAccessTime() const
{
    return U64ToFileTime(GetFileTime(z7::kpidATime));
}

FILETIME CArchive7z::GetLastWriteTime() const
{
    return U64ToFileTime(GetFileTime(z7::kpidMTime));
}

// Walks all items once by index, so the current item stays where it is. Sizes are added to what
// the map already holds.
void CArchive7z::GetFolderSizes(uint32_t levels, std::map<WString, uint64_t>& sizes,
                                WString prefix) const
{
    z7::IInArchive* archive = GetInArchive();
    if (!archive)
        return;
    // The slash makes the match end at a folder boundary: "doc" becomes "doc/" and does not match
    // "docs/x".
    if (!prefix.empty())
        prefix += u'/';
    for (uint32_t i = 0; i < m_nItemCount; ++i)
    {
        const WString path = GetItemPath(i);
        if (prefix.size() >= path.size() && !prefix.empty())
            continue;
        // Only the item's side is lower-cased, so the prefix must arrive in lower case. The map's
        // keys are cut from the original path and keep their case.
        WString head = path.substr(0, prefix.size());
        MakeLower(head);
        if (head != prefix)
            continue;
        uint64_t size = 0;
        PropValue value;
        if (archive->GetProperty(i, z7::kpidSize, value.Out()) == z7::S_OK)
            value.GetUInt64(size);
        const WString rest = path.substr(prefix.size());
        uint32_t level = 0;
        // Each slash ends one folder name. With prefix "docs" and levels 2, "Docs/a/b/c.txt" of
        // size 10 adds 10 to "a" and to "a/b"; with levels 1, only to "a". An item directly below
        // the prefix has no slash left and adds nothing. An unknown size adds 0 but still creates
        // the folder's entry.
        for (size_t slash = rest.find(u'/'); slash != WString::npos && level < levels;
             slash = rest.find(u'/', slash + 1), ++level)
            sizes[rest.substr(0, slash)] += size;
    }
}
