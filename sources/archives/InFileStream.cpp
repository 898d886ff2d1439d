#include "sources/archives/InFileStream.h"

#include "base/FileQueries.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"

#include <limits>

CInFileStream* CInFileStream::Open(const WString& path)
{
    FileHandle fd(OpenFileForRead(NativePath(path)));
    FileStatus status;
    if (!fd.IsValid() || !GetOpenFileStatus(fd.Get(), status) || !status.IsRegular())
        return nullptr;
    auto* stream = new CInFileStream;
    stream->m_fd = std::move(fd);
    stream->m_nSize = status.size;
    stream->AddRef();
    return stream;
}

z7::HRESULT CInFileStream::QueryInterface(const z7::GUID& iid, void** object)
{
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
    int64_t base = 0;
    switch (seekOrigin)
    {
    case z7::STREAM_SEEK_SET:
        break;
    case z7::STREAM_SEEK_CUR:
        base = int64_t(m_nPosition);
        break;
    case z7::STREAM_SEEK_END:
        base = int64_t(m_nSize);
        break;
    default:
        return z7::STG_E_INVALIDFUNCTION;
    }
    if ((offset < 0 && base + offset < 0) ||
        (offset > 0 && base > std::numeric_limits<int64_t>::max() - offset))
        return z7::E_INVALIDARG;
    m_nPosition = uint64_t(base + offset);
    if (newPosition)
        *newPosition = m_nPosition;
    return z7::S_OK;
}

z7::HRESULT CInFileStream::GetSize(uint64_t* size)
{
    if (!size)
        return z7::E_INVALIDARG;
    *size = m_nSize;
    return z7::S_OK;
}
