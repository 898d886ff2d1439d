/*
 * Feeds an archive file on disk to the 7-Zip library. Open gives a stream for a regular file only
 * and records its size once; Read then reads at m_nPosition, which Seek sets without touching the
 * descriptor.
 */
#include "sources/archives/InFileStream.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "sources/archives/StreamSeek.h"

CInFileStream* CInFileStream::Open(const WString& path)
{
    FileHandle fd(OpenFileForRead(NativePath(path)));
    FileStatus status;
    if (!fd.IsValid() || !GetOpenFileStatus(fd.Get(), status) || !status.IsRegular())
        return nullptr;
    auto* stream = new CInFileStream;
    stream->m_fd = std::move(fd);
    stream->m_nSize = status.size;
    // The count starts at zero, so this is the caller's reference; its Release deletes the stream.
    stream->AddRef();
    return stream;
}

z7::HRESULT CInFileStream::QueryInterface(const z7::GUID& iid, void** object)
{
    // Both bases bring an IUnknown of their own; answering with the IInStream one each time keeps
    // the object's identity stable.
    if (iid == z7::IID_IUnknown || iid == z7::IID_ISequentialInStream || iid == z7::IID_IInStream)
        return ComAnswer(static_cast<z7::IInStream*>(this), object);
    if (iid == z7::IID_IStreamGetSize)
        return ComAnswer(static_cast<z7::IStreamGetSize*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT CInFileStream::Read(void* data, uint32_t size, uint32_t* processedSize)
{
    if (processedSize)
        *processedSize = 0;
    if (size == 0)
        return z7::S_OK;
    // Fewer bytes than asked for is a success, and S_OK with zero bytes tells the library that the
    // file has ended.
    const int64_t got = ReadAt(m_fd.Get(), data, size, m_nPosition);
    if (got < 0)
        return z7::E_FAIL;
    m_nPosition += uint64_t(got);
    if (processedSize)
        *processedSize = uint32_t(got);
    return z7::S_OK;
}

z7::HRESULT CInFileStream::Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition)
{
    const z7::HRESULT result = SeekTo(offset, seekOrigin, m_nPosition, m_nSize, m_nPosition);
    if (result == z7::S_OK && newPosition)
        *newPosition = m_nPosition;
    return result;
}

z7::HRESULT CInFileStream::GetSize(uint64_t* size)
{
    if (!size)
        return z7::E_INVALIDARG;
    *size = m_nSize;
    return z7::S_OK;
}
