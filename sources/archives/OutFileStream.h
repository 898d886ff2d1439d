// Files the 7-Zip library writes: one open file as the library's seekable
// output stream (an extracted item, a new archive, one volume of a split
// archive), and the split archive itself (COutMultiVolStream), which spreads
// one seekable stream over numbered volume files.
#pragma once

#include "base/Types.h"
#include "platform/FileHandle.h"
#include "sources/archives/ComPtr.h"

#include <vector>

// The library's error code for a system error (E_FAIL when there is none).
z7::HRESULT HResultFromErrno(int error);

class COutFileStream final : public z7::IOutStream, private ComRefCount
{
public:
    // Takes over the descriptor of a file opened for writing.
    explicit COutFileStream(FileHandle fd) : m_fd(std::move(fd)) {}

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) override;
    z7::HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) override;
    z7::HRESULT SetSize(uint64_t newSize) override;

    int Fd() const { return m_fd.Get(); }
    // Closes the file; false (errno set) when the close reported an error.
    bool Close();
    // A write failed since the stream was made (errno of the first failure).
    int WriteError() const { return m_nWriteError; }

private:
    FileHandle m_fd;
    uint64_t m_nPosition = 0;
    uint64_t m_nLength = 0;
    int m_nWriteError = 0;
};

// Every volume is written under a temporary name beside it (nothing that
// looks like a volume exists before the whole archive does); Commit gives
// them their names, the first volume last, and a stream destroyed without
// Commit removes them.
class COutMultiVolStream final : public z7::IOutStream, private ComRefCount
{
public:
    // Volumes are named prefix + "001", "002"...; every volume holds
    // `sizes[i]` bytes, the last size for every later volume.
    COutMultiVolStream(const WString& prefix, std::vector<uint64_t> sizes);
    ~COutMultiVolStream() override;

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT Write(const void* data, uint32_t size, uint32_t* processedSize) override;
    z7::HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) override;
    z7::HRESULT SetSize(uint64_t newSize) override;

    // Closes every volume; false when a close failed.
    bool Close();
    // Puts every volume under its name (never over an existing item);
    // false, with the volumes removed, when one cannot take its name.
    bool Commit();
    // Removes the volumes written so far.
    void Discard();
    // The names of the volumes made so far.
    std::vector<WString> VolumeNames() const;
    // The errno of the first failure to make or write a volume, else 0.
    int WriteError() const;

private:
    struct Volume
    {
        ComPtr<COutFileStream> stream;
        uint64_t position = 0; // where the volume's file stands
        uint64_t realSize = 0; // bytes written to it
        WString name;
        std::string tempName; // its name until Commit
    };
    uint64_t VolumeSize(size_t index) const;
    WString VolumeName(size_t index) const;

    uint32_t m_nStreamIndex = 0;
    uint64_t m_nOffsetPos = 0; // position inside the current volume
    uint64_t m_nAbsPos = 0;
    uint64_t m_nLength = 0;
    std::vector<Volume> m_volumes;
    std::vector<uint64_t> m_sizes;
    WString m_strPrefix;
    // The folder the volumes lie in.
    FileHandle m_folder;
    int m_nError = 0;
};
