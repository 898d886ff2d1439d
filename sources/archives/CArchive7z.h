// One opened archive whose items are read by index: the layer every archive
// user of the system goes through (the archive enumerator and stream, the
// extract, list and create operations).
//
// Open finds the format (CArchiveLink) with the remembered password of the
// archive, or asks the installed prompt when an encrypted archive needs one,
// and remembers the password that opened it. The item properties read the
// item at m_nCurrentItem, which the users set and advance directly. Item
// paths always use '/' as separator.
//
// One thread uses an archive at a time, except that a data stream's
// extraction thread calls the handler while the owning thread waits.
#pragma once

#include "base/Types.h"
#include "third_party/sevenzip/SevenZipInterfaces.h"

#include <map>
#include <memory>

class CArchiveLink;

class CArchive7z
{
public:
    CArchive7z();
    virtual ~CArchive7z();
    CArchive7z(const CArchive7z&) = delete;
    CArchive7z& operator=(const CArchive7z&) = delete;

    // 0 when the archive at the path (a file on disk) is open, 1 otherwise:
    // a missing file, an unknown format, a wrong or missing password, no
    // 7-Zip library. A failed open keeps its link until Close.
    int Open(const WString& path);
    void Close();

    // The innermost archive of the link, null while closed.
    z7::IInArchive* GetInArchive() const;

    // Properties of the current item.
    // Its path with every '\' made '/'; "?" when it has none.
    WString GetItemPath() const;
    bool IsDir() const;
    uint64_t GetSize() const;
    // False when the archive does not say (the size then reads as 0).
    bool GetSizeIfKnown(uint64_t& size) const;
    DWORD GetAttributes() const;
    FILETIME GetCreationTime() const;
    FILETIME GetLastAccessTime() const;
    FILETIME GetLastWriteTime() const;

    // The same for any item, without touching the current item.
    WString GetItemPath(uint32_t index) const;
    bool IsDir(uint32_t index) const;

    // Adds every item's size to the folders above it below the prefix (a
    // lower-case path inside the archive, "" for the root), at most `levels`
    // folders deep (-1: no limit). Folder names are relative to the prefix.
    void GetFolderSizes(uint32_t levels, std::map<WString, uint64_t>& sizes, WString prefix) const;

    // The password that opened the archive (empty when none was needed).
    WString m_strPassword;
    uint32_t m_nCurrentItem = 0;
    uint32_t m_nItemCount = 0;

private:
    uint64_t GetFileTime(z7::PROPID id) const;

    std::unique_ptr<CArchiveLink> m_pArchiveLink;
};
