#include "sources/archives/OutFileStream.h"

#include "base/FileQueries.h"
#include "base/Strings.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "sources/archives/StreamSeek.h"

#include <algorithm>
#include <cerrno>

z7::HRESULT HResultFromErrno(int error)
{
    if (error <= 0)
        return z7::E_FAIL;
    return z7::HRESULT(0x80070000u | (uint32_t(error) & 0xFFFFu));
}

z7::HRESULT COutFileStream::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_ISequentialOutStream || iid == z7::IID_IOutStream)
        return ComAnswer(static_cast<z7::IOutStream*>(this), object);
    return ComAnswer(nullptr, object);
}

z7::HRESULT COutFileStream::Write(const void* data, uint32_t size, uint32_t* processedSize)
{
    if (processedSize)
        *processedSize = 0;
    if (size == 0)
        return z7::S_OK;
    const int64_t written = WriteAt(m_fd.Get(), data, size, m_nPosition);
    if (written > 0)
    {
        m_nPosition += uint64_t(written);
        m_nLength = std::max(m_nLength, m_nPosition);
        if (processedSize)
            *processedSize = uint32_t(written);
    }
    if (written == int64_t(size))
        return z7::S_OK;
    // A short write means a full disk or a size limit: the error of the
    // next write tells which.
    const int error = written < 0 ? errno : ENOSPC;
    if (m_nWriteError == 0)
        m_nWriteError = error;
    return HResultFromErrno(error);
}

z7::HRESULT COutFileStream::Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition)
{
    uint64_t position = 0;
    const z7::HRESULT hr = SeekTo(offset, seekOrigin, m_nPosition, m_nLength, position);
    if (hr != z7::S_OK)
        return hr;
    m_nPosition = position;
    if (newPosition)
        *newPosition = position;
    return z7::S_OK;
}

z7::HRESULT COutFileStream::SetSize(uint64_t newSize)
{
    if (!TruncateFile(m_fd.Get(), newSize))
        return HResultFromErrno(errno);
    m_nLength = newSize;
    return z7::S_OK;
}

bool COutFileStream::Close()
{
    if (!m_fd.IsValid())
        return true;
    return ::close(m_fd.Release()) == 0;
}

COutMultiVolStream::COutMultiVolStream(const WString& prefix, std::vector<uint64_t> sizes)
    : m_sizes(std::move(sizes)), m_strPrefix(prefix)
{
}

COutMultiVolStream::~COutMultiVolStream()
{
    Discard();
}

z7::HRESULT COutMultiVolStream::QueryInterface(const z7::GUID& iid, void** object)
{
    if (iid == z7::IID_IUnknown || iid == z7::IID_ISequentialOutStream || iid == z7::IID_IOutStream)
        return ComAnswer(static_cast<z7::IOutStream*>(this), object);
    return ComAnswer(nullptr, object);
}

uint64_t COutMultiVolStream::VolumeSize(size_t index) const
{
    if (m_sizes.empty())
        return UINT64_MAX;
    return m_sizes[std::min(index, m_sizes.size() - 1)];
}

WString COutMultiVolStream::VolumeName(size_t index) const
{
    WString number = UInt64ToStr(uint64_t(index) + 1);
    if (number.size() < 3)
        number.insert(0, 3 - number.size(), u'0');
    return m_strPrefix + number;
}

z7::HRESULT COutMultiVolStream::Write(const void* data, uint32_t size, uint32_t* processedSize)
{
    if (processedSize)
        *processedSize = 0;
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        if (m_nStreamIndex >= m_volumes.size())
        {
            Volume volume;
            volume.name = VolumeName(m_volumes.size());
            const std::string native = NativePath(volume.name);
            const size_t slash = native.rfind('/');
            if (!m_folder.IsValid())
                m_folder.Reset(OpenFolder(slash == std::string::npos ? std::string(".")
                                          : slash == 0              ? std::string("/")
                                                                    : native.substr(0, slash)));
            FileHandle fd(m_folder.IsValid()
                              ? CreateTempFileInFolder(m_folder.Get(), native.substr(slash + 1),
                                                       0666, volume.tempName)
                              : -1);
            if (!fd.IsValid())
            {
                if (m_nError == 0)
                    m_nError = errno != 0 ? errno : EIO;
                return HResultFromErrno(errno);
            }
            volume.stream = ComPtr<COutFileStream>(new COutFileStream(std::move(fd)));
            m_volumes.push_back(std::move(volume));
            continue;
        }
        Volume& volume = m_volumes[m_nStreamIndex];
        const uint64_t volumeSize = VolumeSize(m_nStreamIndex);
        if (m_nOffsetPos >= volumeSize)
        {
            m_nOffsetPos -= volumeSize;
            ++m_nStreamIndex;
            continue;
        }
        if (m_nOffsetPos != volume.position)
        {
            const z7::HRESULT hr =
                volume.stream->Seek(int64_t(m_nOffsetPos), z7::STREAM_SEEK_SET, nullptr);
            if (hr != z7::S_OK)
                return hr;
            volume.position = m_nOffsetPos;
        }
        const uint32_t request = uint32_t(std::min<uint64_t>(size, volumeSize - m_nOffsetPos));
        uint32_t done = 0;
        const z7::HRESULT hr = volume.stream->Write(bytes, request, &done);
        volume.position += done;
        volume.realSize = std::max(volume.realSize, volume.position);
        m_nOffsetPos += done;
        m_nAbsPos += done;
        m_nLength = std::max(m_nLength, m_nAbsPos);
        bytes += done;
        size -= done;
        if (processedSize)
            *processedSize += done;
        if (hr != z7::S_OK)
            return hr;
        if (done == 0)
            return z7::E_FAIL;
        if (m_nOffsetPos == volumeSize)
        {
            ++m_nStreamIndex;
            m_nOffsetPos = 0;
        }
    }
    return z7::S_OK;
}

z7::HRESULT COutMultiVolStream::Seek(int64_t offset, uint32_t seekOrigin, uint64_t* newPosition)
{
    uint64_t position = 0;
    const z7::HRESULT hr = SeekTo(offset, seekOrigin, m_nAbsPos, m_nLength, position);
    if (hr != z7::S_OK)
        return hr;
    m_nAbsPos = position;
    m_nOffsetPos = position;
    m_nStreamIndex = 0;
    if (newPosition)
        *newPosition = position;
    return z7::S_OK;
}

z7::HRESULT COutMultiVolStream::SetSize(uint64_t newSize)
{
    uint64_t rest = newSize;
    size_t i = 0;
    while (i < m_volumes.size())
    {
        Volume& volume = m_volumes[i++];
        if (rest < volume.realSize)
        {
            const z7::HRESULT hr = volume.stream->SetSize(rest);
            if (hr != z7::S_OK)
                return hr;
            volume.realSize = rest;
            break;
        }
        rest -= volume.realSize;
    }
    while (i < m_volumes.size())
    {
        m_volumes.back().stream->Close();
        RemoveFile(PathRef(m_folder.Get(), m_volumes.back().tempName));
        m_volumes.pop_back();
    }
    m_nOffsetPos = m_nAbsPos;
    m_nStreamIndex = 0;
    m_nLength = newSize;
    return z7::S_OK;
}

bool COutMultiVolStream::Close()
{
    bool ok = true;
    for (Volume& volume : m_volumes)
        ok = volume.stream->Close() && ok;
    return ok;
}

bool COutMultiVolStream::Commit()
{
    // The last volume first: a first volume is there only once all are.
    for (size_t i = m_volumes.size(); i-- > 0;)
    {
        Volume& volume = m_volumes[i];
        const std::string name = NativePath(volume.name).substr(NativePath(volume.name).rfind('/') + 1);
        if (!RenameInFolder(m_folder.Get(), volume.tempName, name, false))
        {
            const int error = errno;
            for (size_t j = i + 1; j < m_volumes.size(); ++j)
                RemoveFile(NativePath(m_volumes[j].name));
            m_volumes.resize(i + 1);
            Discard();
            if (m_nError == 0)
                m_nError = error;
            errno = error;
            return false;
        }
        volume.tempName.clear();
    }
    m_volumes.clear();
    return true;
}

void COutMultiVolStream::Discard()
{
    Close();
    for (const Volume& volume : m_volumes)
        if (!volume.tempName.empty())
            RemoveFile(PathRef(m_folder.Get(), volume.tempName));
    m_volumes.clear();
}

int COutMultiVolStream::WriteError() const
{
    if (m_nError != 0)
        return m_nError;
    for (const Volume& volume : m_volumes)
        if (volume.stream && volume.stream->WriteError() != 0)
            return volume.stream->WriteError();
    return 0;
}

std::vector<WString> COutMultiVolStream::VolumeNames() const
{
    std::vector<WString> names;
    for (const Volume& volume : m_volumes)
        names.push_back(volume.name);
    return names;
}
