#include "kestrin/streams/DataStreamPlain.h"

#include "base/ErrorTexts.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/LogManager.h"
#include "base/UnreadTally.h"
#include "kestrin/streams/CopyHookI.h"
#include "platform/FileAccess.h"
#include "platform/FileStatus.h"
#include "platform/LargeMemory.h"
#include "platform/XattrStreams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <typeinfo>
#include <unistd.h>

namespace
{
void ReportPlainUnsupported()
{
    ReportAssertion(u"0", u"IfStreamPlain", __LINE__);
}
} // namespace

IfStreamPlain::IfStreamPlain() : m_nOnceRead(uint32_t(GetPageSize()) * 1024) {}

namespace
{
// The bound on the size of a file read to its end, until it is known.
constexpr uint64_t kSizeBound = ~0ull >> 1;
} // namespace

bool IfStreamPlain::Open(const WString& fullName, uint64_t size, const FileHandle* folder,
                         const std::string& nameInFolder, FileHandle* opened, bool toEnd)
{
    if (IsOpen())
    {
        ReportAssertion(u"0 == m_hFile", u"IfStreamPlain", __LINE__);
        Close();
    }
    m_strPath = fullName;
    m_nOffset = 0;
    m_nOpenError = 0;
    m_nBytes = 0;
    m_bError = false;
    m_bToEnd = false;
    m_nSize = size;
    if (folder && opened && opened->IsValid())
    {
        m_hFile = std::move(*opened);
        if (toEnd && m_nSize == 0)
        {
            m_bToEnd = true;
            m_nSize = kSizeBound;
            return true;
        }
    }
    else if (folder)
        m_hFile.Reset(OpenFolderEntryForRead(folder->Get(), nameInFolder,
                                             [&] { return NativePath(fullName); }));
    else if (IsSmbPath(fullName))
        return OpenSmb(NativePath(fullName));
    else
        m_hFile.Reset(OpenFileForRead(NativePath(fullName), false));
    if (!m_hFile.IsValid())
    {
        const int error = errno;
        std::string file, stream;
        if (!folder && (error == ENOENT || error == ENOTDIR) &&
            SplitStreamPath(NativePath(fullName), file, stream) &&
            ReadStream(PathRef(file), stream, m_streamData))
        {
            m_bStream = true;
            m_nSize = m_streamData.size();
            return true;
        }
        m_nSize = 0;
        m_bError = true;
        m_nOpenError = error;
        // The walk goes on without the content; the log says what is
        // missing from what it found, the job how many were.
        LogLine(u"File not read: " + fullName + u": " + GetSystemErrorText(error), LOG_ERROR);
        NoteUnreadFile();
        return false;
    }
    if (m_nSize == 0)
    {
        FileStatus status;
        m_nSize = GetOpenFileStatus(m_hFile.Get(), status) ? status.size : ~0ull;
    }
    m_bError = m_nSize == ~0ull;
    return true;
}

bool IfStreamPlain::OpenSmb(const std::string& address)
{
    SmbEntry item;
    if (!m_smbFile.Open(address) || (m_nSize == 0 && !m_smbFile.GetItem(item)))
    {
        const int error = errno;
        m_nOpenError = error;
        LogLine(u"File not read: " + m_strPath + u": " + GetSystemErrorText(error), LOG_ERROR);
        NoteUnreadFile();
        m_smbFile.Close();
        m_nSize = 0;
        m_bError = true;
        return false;
    }
    if (m_nSize == 0)
        m_nSize = item.size;
    return true;
}

void IfStreamPlain::Close()
{
    m_hFile.Reset();
    m_smbFile.Close();
    m_bStream = false;
    m_bToEnd = false;
    m_streamData.clear();
    m_streamData.shrink_to_fit();
    // The name is only for the questions and log lines of an open file. Its
    // memory stays for the next file the stream reads (a folder's files
    // come one after another through one stream, and a detached stream is
    // reused when spent): a walk does not take and give back memory for
    // every file it reads.
    m_strPath.clear();
    m_nSize = 0;
    m_nOffset = 0;
    m_nBytes = 0;
    m_bError = false;
    // The buffer is the reading thread's: the next Open is given its own.
    m_pBuff = nullptr;
}

bool IfStreamPlain::PrepareBuffer(LockedBuffer* buffer)
{
    m_pBuff = buffer;
    if (!buffer)
    {
        ReportAssertion(u"0 != m_pBuff", u"IfStreamPlain", __LINE__);
        return false;
    }
    // A file read to its end keeps the buffer it was given until it proves
    // larger than that holds whole (ReadBlock).
    if (m_bToEnd)
        return buffer->GetData() != nullptr || buffer->Reserve(0x20000) != nullptr;
    // A smaller buffer serves a file it holds whole with a portion to spare:
    // the file is one block in it, as in a buffer of the usual size.
    const auto holdsWhole = [&] { return m_nSize + kPortion <= buffer->GetSize(); };
    if (buffer->GetSize() < m_nOnceRead && !holdsWhole())
        buffer->Reserve(uint32_t(GetPageSize()) * 2048);
    if (buffer->GetSize() < m_nOnceRead && !holdsWhole())
        ReportAssertion(u"m_nOnceRead <= nSize", u"IfStreamPlain", __LINE__);
    return buffer->GetData() != nullptr;
}

int64_t IfStreamPlain::ReadSource(BYTE* buffer, size_t size, uint64_t offset)
{
    if (m_bStream)
    {
        if (offset >= m_streamData.size())
            return 0;
        const size_t n = std::min<size_t>(size, m_streamData.size() - size_t(offset));
        std::memcpy(buffer, m_streamData.data() + offset, n);
        return int64_t(n);
    }
    if (m_smbFile.IsOpen())
        return m_smbFile.ReadAt(buffer, size, offset);
    // Read to its end, a short read is the end (the walk chose such files
    // only where the file system says so): no read that finds nothing.
    if (m_bToEnd)
        return ReadOnceAt(m_hFile.Get(), buffer, size, offset);
    return ReadAt(m_hFile.Get(), buffer, size, offset);
}

uint32_t IfStreamPlain::ReadBlock()
{
    m_nBytes = 0;
    if (!IsOpen() || m_bError || !m_pBuff)
        return 0;
    if (!m_bToEnd && m_nSize - std::min(m_nSize, m_nOffset) > 0xFFFFFFFFull)
        ReportAssertion(u"tmp4conv == (UINT64)(ULONG)tmp4conv", u"IfStreamPlain", __LINE__);
    if (m_pBuff->GetSize() <= 0xFFFF)
        m_pBuff->Reserve(0x20000);
    uint32_t capacity = m_pBuff->GetSize();
    if (capacity < kPortion)
    {
        ReportAssertion(u"nReadPortion <= nSize", u"IfStreamPlain", __LINE__);
        return 0;
    }
    uint32_t got = 0;
    for (;;)
    {
    BYTE* data = m_pBuff->GetData();
    while (got + kPortion <= capacity)
    {
        // Asking for no more than the size known at opening spares the read
        // that would only find the end of a file that has not grown.
        const uint32_t want =
            uint32_t(std::min<uint64_t>(kPortion, m_nSize - std::min(m_nSize, m_nOffset)));
        if (want == 0)
            break;
        const int64_t n = ReadSource(data + got, want, m_nOffset);
        if (n < 0)
        {
            const int code = errno;
            // Not a regular file any more: nothing to ask about.
            if (m_bToEnd && !LearnSize())
                break;
            const int answer = ShowApiErrorBox(m_smbFile.IsOpen() ? u"smbc_read" : u"pread", code,
                                               m_strPath, nullptr, MB_RETRYCANCEL | MB_ICONERROR);
            if (answer == IDRETRY)
                continue;
            // Cancel gives the resource up: asking again for every later
            // block would only repeat the question.
            m_bError = true;
            break;
        }
        got += uint32_t(n);
        m_nOffset += uint64_t(n);
        if (n < want)
        {
            // The file ended before the size it had when it was opened (or,
            // read to its end, here).
            m_nSize = std::min(m_nSize, m_nOffset);
            m_bToEnd = false;
            break;
        }
    }
    // A file read to its end that filled the buffer: its size now decides
    // whether the block goes on in a larger buffer, as it would have had.
    if (!m_bToEnd || m_bError || !LearnSize())
        break;
    const uint32_t larger = MoveToLarger(got, capacity);
    if (larger == capacity)
        break;
    capacity = larger;
    }
    m_nBytes = got;
    return got;
}

bool IfStreamPlain::LearnSize()
{
    m_bToEnd = false;
    FileStatus status;
    const bool known = GetOpenFileStatus(m_hFile.Get(), status);
    if (!known || !status.IsRegular())
    {
        // Swapped for something else since it was listed: as an open that
        // refuses it would, the log names it and the read ends.
        const int error = !known ? errno : status.IsFolder() ? EISDIR : EINVAL;
        m_nSize = std::min(m_nSize, m_nOffset);
        m_bError = true;
        LogLine(u"File not read: " + m_strPath + u": " + GetSystemErrorText(error), LOG_ERROR);
        NoteUnreadFile();
        return false;
    }
    m_nSize = std::max(status.size, m_nOffset);
    return true;
}

uint32_t IfStreamPlain::MoveToLarger(uint32_t got, uint32_t capacity)
{
    if (!m_larger || m_nSize <= m_nOffset || m_nSize + kPortion <= capacity ||
        capacity >= m_nOnceRead)
        return capacity;
    LockedBuffer* larger = m_larger();
    if (!larger || larger == m_pBuff)
        return capacity;
    LockedBuffer* own = m_pBuff;
    if (!PrepareBuffer(larger) || larger->GetSize() <= capacity)
    {
        m_pBuff = own;
        return capacity;
    }
    std::memcpy(larger->GetData(), own->GetData(), got);
    return larger->GetSize();
}

size_t IfStreamPlain::ReadDirect(void* buffer, size_t size)
{
    if (!IsOpen() || m_bError || size == 0)
        return 0;
    const int64_t n = ReadSource(static_cast<BYTE*>(buffer), size, m_nOffset);
    if (n <= 0)
        return 0;
    m_nOffset += uint64_t(n);
    return size_t(n);
}

int64_t DataStreamPlain::Tell()
{
    return int64_t(m_reader.m_nOffset);
}

size_t DataStreamPlain::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    if (count > SIZE_MAX / elementSize)
        count = SIZE_MAX / elementSize;
    if (!buffer)
    {
        // Skipping moves the offset only.
        const uint64_t left = m_reader.m_nSize - std::min(m_reader.m_nSize, m_reader.m_nOffset);
        const uint64_t skip = std::min<uint64_t>(left, uint64_t(elementSize) * count);
        m_reader.m_nOffset += skip;
        return size_t(skip / elementSize);
    }
    return m_reader.ReadDirect(buffer, elementSize * count) / elementSize;
}

int DataStreamPlain::GetChar()
{
    return ReadChar();
}

int DataStreamPlain::ReadChar()
{
    BYTE b = 0;
    return m_reader.ReadDirect(&b, 1) == 1 ? int(b) : -1;
}

size_t DataStreamPlain::Write(const void*, size_t, size_t)
{
    ReportPlainUnsupported();
    return 0;
}

int DataStreamPlain::StepBack(int value)
{
    if (m_reader.m_nOffset == 0 || m_reader.m_nOffset - 1 > m_reader.m_nSize)
        return -1;
    --m_reader.m_nOffset;
    return value;
}

int DataStreamPlain::Seek(int64_t offset, int origin)
{
    int64_t target = 0;
    if (!SeekTarget(offset, origin, int64_t(m_reader.m_nOffset), m_reader.m_nSize, ~0ull, target) ||
        target < 0 || uint64_t(target) > m_reader.m_nSize)
        return -1;
    m_reader.m_nOffset = uint64_t(target);
    return 0;
}

bool DataStreamPlain::Open()
{
    m_bReadForCopy = false;
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    m_nPosition = 0;
    const uint64_t known = m_nSize == kUnknownStreamSize ? 0 : m_nSize;
    const bool toEnd = m_bOpenedToEnd && m_opened.IsValid();
    m_bOpenedToEnd = false;
    if (!m_reader.Open(m_strFullName, known, m_folder.get(), m_nameInFolder, &m_opened, toEnd) ||
        m_reader.m_bError)
    {
        // A copy says which of the chosen files it could not read, and why.
        if (m_pCopyData && m_reader.m_nOpenError != 0)
            m_pCopyData->SourceNotRead(m_strFullName, m_reader.m_nOpenError);
        m_reader.Close();
        return false;
    }
    // Read to its end, the stream tells its size once the reads found it;
    // until then it is 0, as the file's find data say.
    m_bSizeUnknown = m_reader.SizeUnknown();
    m_nSize = m_bSizeUnknown ? 0 : m_reader.m_nSize;
    if (!m_reader.PrepareBuffer(m_pBuff))
    {
        m_reader.Close();
        return false;
    }
    // Opened in its folder, the file is the copy's source itself: its status
    // and attributes come from it without another lookup of its path.
    if (m_pCopyData)
        m_pCopyData->CreateTargetFile(m_strFullName, m_strName, m_findData,
                                      m_folder ? m_reader.LocalFile() : -1);
    return true;
}

bool DataStreamPlain::Close(bool)
{
    if (m_reader.IsOpen())
        m_reader.Close();
    if (m_pCopyData)
        return m_pCopyData->CloseTargetFile();
    return true;
}

bool DataStreamPlain::HasMore()
{
    return m_reader.IsOpen() && !m_reader.m_bError && m_reader.m_nOffset < m_reader.m_nSize;
}

bool DataStreamPlain::EndedEarly()
{
    // The reader's size shrinks to what the file really held.
    return m_reader.m_bError || (!m_bSizeUnknown && m_reader.m_nSize < m_nSize);
}

uint32_t DataStreamPlain::ReadBlock(uint64_t&, int)
{
    const uint32_t n = m_reader.ReadBlock();
    if (m_bSizeUnknown && !m_reader.SizeUnknown())
    {
        m_bSizeUnknown = false;
        m_nSize = m_reader.m_nSize;
    }
    // A file read to its end may have moved to a larger buffer.
    if (m_reader.GetBuffer() && m_reader.GetBuffer() != m_pBuff)
        DataStreamI::SetBuffer(m_reader.GetBuffer());
    return DeliverBlock(n);
}

void DataStreamPlain::SetBuffer(LockedBuffer* buffer)
{
    DataStreamI::SetBuffer(buffer);
    if (m_reader.IsOpen())
        m_reader.PrepareBuffer(buffer);
}

int64_t DataStreamPlain::PassBlockToCopy()
{
    const int fd = m_reader.LocalFile();
    if (!m_pCopyData || m_bReadForCopy || fd < 0 || !HasMore())
        return -1;
    const uint64_t left = m_reader.m_nSize - m_reader.m_nOffset;
    // A block as ReadBlock would give it keeps stop requests as prompt.
    const int64_t n = m_pCopyData->CopyFromFile(fd, m_reader.m_nOffset,
                                                std::min<uint64_t>(left, m_reader.m_nOnceRead));
    if (n <= 0)
    {
        // Refused, or the source ended early: reading finds out whether it
        // really did, and asks about read errors as usual.
        m_bReadForCopy = true;
        return -1;
    }
    m_reader.m_nOffset += uint64_t(n);
    return n;
}

std::unique_ptr<DataStreamI> DataStreamPlain::CloneDetached(std::unique_ptr<DataStreamI> spent)
{
    if (m_reader.IsOpen() || m_pCopyData || IsSmbPath(m_strFullName))
        return nullptr;
    std::unique_ptr<DataStreamPlain> copy;
    if (spent && typeid(*spent) == typeid(DataStreamPlain))
    {
        copy.reset(static_cast<DataStreamPlain*>(spent.release()));
        // Whatever was done with it: it reads as a new one would.
        copy->Spend();
    }
    else
        copy = std::make_unique<DataStreamPlain>();
    // The names go into the memory the spent stream's had.
    copy->m_strName = m_strName;
    copy->m_strFullName = m_strFullName;
    copy->m_nSize = m_nSize;
    copy->m_findData = m_findData;
    copy->m_bHasFindData = m_bHasFindData;
    copy->m_folder = m_folder;
    copy->m_nameInFolder = m_nameInFolder;
    return copy;
}

void DataStreamPlain::Spend()
{
    // Its reader closed it when it was read, and a closed reader holds
    // nothing of the file it read.
    if (m_reader.IsOpen())
        m_reader.Close();
    m_folder.reset();
    m_nameInFolder.clear();
    m_opened.Reset();
    m_bOpenedToEnd = false;
    m_bSizeUnknown = false;
    m_bReadForCopy = false;
    ForgetReading();
}
