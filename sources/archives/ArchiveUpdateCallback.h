// The library's update callback that feeds files from disk into a new
// archive: every item is new, its properties come from the disk, its data
// from the file; files that cannot be opened are skipped by the library and
// remembered here. Progress goes to the operation's counter, and a stop
// request ends the update at the next progress report.
#pragma once

#include "base/OperationProgress.h"
#include "base/Types.h"
#include "sources/archives/ComPtr.h"

#include <functional>
#include <vector>

// One file or folder to put into a new archive.
struct ArchiveSourceItem
{
    uint64_t Size = 0;
    uint64_t CreationTime = 0;
    uint64_t LastAccessTime = 0;
    uint64_t LastWriteTime = 0;
    WString Name;     // inside the archive, '/' separated
    WString FullPath; // on disk
    // Windows bits (0x10 = folder), with the Unix mode in the high word
    // flagged by 0x8000, the form the library's Unix build reads.
    DWORD Attributes = 0;
};

class CArchiveUpdateCallback2 final : public z7::IArchiveUpdateCallback2,
                                      public z7::ICryptoGetTextPassword2,
                                      private ComRefCount
{
public:
    CArchiveUpdateCallback2(const std::vector<ArchiveSourceItem>* items,
                            IOperationProgress* progress, IStopEnum* stop);
    ~CArchiveUpdateCallback2() override;

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT SetTotal(uint64_t total) override;
    z7::HRESULT SetCompleted(const uint64_t* completeValue) override;
    z7::HRESULT GetUpdateItemInfo(uint32_t index, int32_t* newData, int32_t* newProps,
                                  uint32_t* indexInArchive) override;
    z7::HRESULT GetProperty(uint32_t index, z7::PROPID propID, z7::PROPVARIANT* value) override;
    z7::HRESULT GetStream(uint32_t index, z7::ISequentialInStream** inStream) override;
    z7::HRESULT SetOperationResult(int32_t operationResult) override;
    z7::HRESULT GetVolumeSize(uint32_t index, uint64_t* size) override;
    z7::HRESULT GetVolumeStream(uint32_t index, z7::ISequentialOutStream** volumeStream) override;
    z7::HRESULT CryptoGetTextPassword2(int32_t* passwordIsDefined, z7::BSTR* password) override;

    void SetPassword(const WString& password);

    std::vector<uint64_t> VolumesSizes;
    WString VolName;
    WString VolExt;
    WString DirPrefix;
    bool AskPassword = false;
    bool m_bItemFinished = false;
    // Told of every item the library takes up (its path on disk, also given
    // to the progress counter as its text) and, after each, of the number of
    // items finished so far: a window shows both beside the bytes.
    std::function<void(const WString& path)> OnItemStarted;
    std::function<void(uint64_t finishedItems)> OnItemFinished;
    // The files that could not be opened, and the system error of each.
    std::vector<WString> FailedFiles;
    std::vector<uint32_t> FailedCodes;

private:
    IOperationProgress* m_pProgress;
    IStopEnum* m_pStop;
    const std::vector<ArchiveSourceItem>* m_pItems;
    bool m_bPasswordIsDefined = false;
    uint64_t m_nFinishedItems = 0;
    WString m_strPassword;
};
