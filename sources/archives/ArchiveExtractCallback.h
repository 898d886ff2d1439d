// The library's extraction callback that writes archive items below a
// destination folder on disk.
//
// Archives come from anywhere, so an item never leaves the destination:
// every folder and file is made relative to an open descriptor of the
// destination, one component at a time, never through a link. An item
// whose path is absolute, climbs with "..", or holds a NUL is refused, and
// so is one whose place is taken by anything but a regular file (a link, a
// folder, a device). Entries are written as regular files whatever they are
// in the archive (a link entry gives a file holding its target text), never
// as links or devices.
//
// A file is written under a hidden temporary name beside its place and
// renamed over it only when the item was extracted whole: a failed item
// leaves no partial file, and the file it would have replaced stays.
#pragma once

#include "base/Types.h"
#include "platform/FileHandle.h"
#include "sources/archives/ComPtr.h"
#include "sources/archives/OutFileStream.h"

#include <string>
#include <vector>

class CArchiveExtractCallback final : public z7::IArchiveExtractCallback,
                                      public z7::ICryptoGetTextPassword,
                                      private ComRefCount
{
public:
    // destination: a folder (a separator is appended when missing).
    CArchiveExtractCallback(z7::IInArchive* archive, const WString& destination);
    ~CArchiveExtractCallback() override;

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT SetTotal(uint64_t total) override;
    z7::HRESULT SetCompleted(const uint64_t* completeValue) override;
    z7::HRESULT GetStream(uint32_t index, z7::ISequentialOutStream** outStream,
                          int32_t askExtractMode) override;
    z7::HRESULT PrepareOperation(int32_t askExtractMode) override;
    z7::HRESULT SetOperationResult(int32_t opRes) override;
    z7::HRESULT CryptoGetTextPassword(z7::BSTR* password) override;

    void SetPassword(const WString& password);
    bool HasPassword() const { return m_bPasswordIsDefined && !m_strPassword.empty(); }
    const WString& Password() const { return m_strPassword; }
    uint64_t GetErrorCount() const { return m_nErrorCount; }
    // Items that reached their place on disk whole.
    uint64_t GetExtractedCount() const { return m_nExtracted; }

private:
    // Drops an output file that was not finished, with its temporary file.
    void DiscardOutput();
    z7::HRESULT Refuse();

    ComPtr<z7::IInArchive> m_archive;
    WString m_strDestination;
    WString m_strCurrentItemPath;
    WString m_strDiskPath;
    bool m_bExtractMode = false;
    uint64_t m_nLastWriteTime = 0;
    DWORD m_dwAttributes = 0;
    bool m_bIsFolder = false;
    bool m_bAttributesKnown = false;
    bool m_bTimeKnown = false;
    ComPtr<COutFileStream> m_outFileStream;
    uint64_t m_nErrorCount = 0;
    bool m_bPasswordIsDefined = false;
    WString m_strPassword;

    // The destination, opened once; the current item's folder below it,
    // and the temporary and final names of the file being written there.
    FileHandle m_destination;
    FileHandle m_itemFolder;
    std::string m_tempName;
    std::string m_finalName;
    bool m_bFolderMade = false;
    uint64_t m_nExtracted = 0;
};

// The components of an archive item's path that may be made on disk below a
// destination: '/' separates (as in the library's paths here), empty and "."
// components are dropped. False for a path that is absolute, holds "..",
// a NUL, or nothing at all.
bool SplitItemPathForDisk(const WString& itemPath, std::vector<std::string>& components);
