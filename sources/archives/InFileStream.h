// An archive file (or one volume of a split set) as the library's seekable
// input stream, read with positioned reads.
#pragma once

#include "base/Types.h"
#include "platform/FileHandle.h"
#include "sources/archives/ComPtr.h"

class CInFileStream final : public z7::IInStream, public z7::IStreamGetSize, private ComRefCount
{
public:
    // A new stream over the file with one reference the caller owns, or
    // null when the file cannot be opened for reading (a folder, a device
    // and a FIFO are refused).
    static CInFileStream* Open(const WString& path);

    z7::HRESULT QueryInterface(const z7::GUID& iid, void** object) override;
    VARKEL_COM_REFCOUNT
    z7::HRESULT Read(void* data, uint32_t size, uint32_t* processedSize) override;
    z7::HRESULT Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition) override;
    z7::HRESULT GetSize(uint64_t* size) override;

private:
    CInFileStream() = default;

    FileHandle m_fd;
    uint64_t m_nSize = 0;
    uint64_t m_nPosition = 0;
};
