/*
 * Serves one FTP file both as blocks for a copy and through C-style calls. Reads and seeks work on
 * the m_nPosition of IfStreamInternet, which pulls the bytes from the shared FtpConnection. Open
 * has to come first, since it settles the size, starts the retrieve and prepares the buffer that
 * ReadBlock fills. Short moves are made within the running transfer, others start a new one. A
 * transfer that stops short of the size sets m_bEndedEarly, which makes HasMore false and outlives
 * Close.
 */
#include "sources/ftp/DataStreamFtp.h"

#include "base/LogManager.h"
#include "kestrin/streams/CopyHookI.h"
#include "platform/SystemInfo.h"
#include "platform/Utf8.h"
#include "sources/ftp/FtpConnection.h"
#include "sources/ftp/FtpLogins.h"

#include <algorithm>

namespace
{
// A forward seek up to this far reads on instead of retrieving again.
constexpr uint64_t kSkipAhead = 0x100000;
// The old mark of an unknown size, which a listing may still carry.
constexpr uint64_t kRefusedSize = 0xFFFFFFFFull;
} // namespace

// With 4096-byte pages this is 4 MiB (4096 * 1024), the least buffer size PrepareBuffer wants.
IfStreamInternet::IfStreamInternet() : m_nOnceRead(GetCachedSystemInfo().dwPageSize * 1024) {}

bool IfStreamInternet::Open(const FtpConnectionHolder& connection, const WString& address,
                            uint64_t knownSize, IStopEnum* stop)
{
    if (m_pInternetFile)
    {
        ReportAssertion(u"0 == m_pInternetFile", u"IfStreamInternet", __LINE__);
        // Has to run before m_connection is replaced below, so that the old read ends on the
        // connection it was started on.
        Close();
    }
    m_connection = connection;
    m_pStop = stop;
    m_nPosition = 0;
    m_bFailed = false;
    m_bEndedEarly = false;
    m_nSize = knownSize;
    FtpServerKey key;
    WString path;
    FtpConnection* ftp = m_connection.GetConnection();
    if (!ftp || !FtpKeyFromAddress(address, key, path))
    {
        m_bFailed = true;
        m_nSize = 0;
        return false;
    }
    m_path = WideToUtf8(path);
    // If the server gives no size either, it stays 0 and HasMore is false from the start.
    if (m_nSize == 0)
    {
        uint64_t asked = 0;
        if (ftp->QuerySize(m_path, asked, stop))
            m_nSize = asked;
    }
    if (m_nSize == kRefusedSize || !Retrieve(0))
    {
        ftp->CloseRead();
        m_bFailed = true;
        m_nSize = 0;
        return false;
    }
    return true;
}

bool IfStreamInternet::Retrieve(uint64_t offset)
{
    FtpConnection* ftp = m_connection.GetConnection();
    // Both remembered bytes belong to the transfer being replaced; kept, they would be handed out
    // at the wrong offset.
    m_nLastByte = -1;
    m_nPushedBack = -1;
    m_pInternetFile = ftp && ftp->OpenRead(m_path, offset, m_pStop);
    if (m_pInternetFile)
        m_nPosition = offset;
    return m_pInternetFile;
}

void IfStreamInternet::Close()
{
    if (m_pInternetFile)
    {
        if (FtpConnection* ftp = m_connection.GetConnection())
            ftp->CloseRead();
    }
    m_pInternetFile = false;
    m_nSize = 0;
    m_nPosition = 0;
    m_bFailed = false;
    m_nLastByte = -1;
    m_nPushedBack = -1;
}

bool IfStreamInternet::PrepareBuffer(LockedBuffer* buffer)
{
    m_pBuff = buffer;
    if (!buffer)
    {
        ReportAssertion(u"0 != m_pBuff", u"IfStreamInternet", __LINE__);
        return false;
    }
    // Doubling the request leaves room above the minimum: for 4 MiB wanted, 8 MiB is reserved.
    if (buffer->GetSize() < m_nOnceRead)
        buffer->Reserve(m_nOnceRead * 2);
    if (buffer->GetSize() < m_nOnceRead)
        ReportAssertion(u"m_nOnceRead <= nSize", u"IfStreamInternet", __LINE__);
    return buffer->GetData() != nullptr;
}

size_t IfStreamInternet::ReadDirect(BYTE* buffer, size_t size)
{
    if (!m_pInternetFile || size == 0)
        return 0;
    size_t got = 0;
    // The byte given back by MoveTo lies before what the connection delivers next, so it goes out
    // first and counts towards size.
    if (m_nPushedBack >= 0)
    {
        if (buffer)
            buffer[0] = BYTE(m_nPushedBack);
        m_nLastByte = m_nPushedBack;
        m_nPushedBack = -1;
        got = 1;
    }
    FtpConnection* ftp = m_connection.GetConnection();
    BYTE scratch[4096];
    while (got < size)
    {
        BYTE* out = buffer ? buffer + got : scratch;
        // When skipping, the bytes land in scratch in pieces of up to 4096 and are overwritten by
        // the next piece.
        const size_t want = buffer ? size - got : std::min(sizeof scratch, size - got);
        const size_t n = ftp->Read(out, want, m_pStop);
        if (n == 0)
            break;
        m_nLastByte = out[n - 1];
        got += n;
    }
    m_nPosition += got;
    if (got < size && ftp->ReadFailed())
        m_bEndedEarly = true;
    // A connection can also end without reporting a failure. With a size of 1000 and the transfer
    // over at 600, only this comparison shows the loss; an unknown size gives nothing to compare
    // with.
    if (got < size && m_nPosition < m_nSize && m_nSize != kUnknownStreamSize)
        m_bEndedEarly = true;
    return got;
}

bool IfStreamInternet::MoveTo(uint64_t offset)
{
    if (!m_pInternetFile && m_path.empty())
        return false;
    if (offset == m_nPosition)
        return true;
    // One step back is served from memory: at position 10 with the last byte known, a move to 9
    // stores that byte for ReadDirect. A second step back in a row finds m_nLastByte cleared and
    // retrieves again.
    if (m_nPushedBack < 0 && m_nLastByte >= 0 && offset + 1 == m_nPosition)
    {
        m_nPushedBack = m_nLastByte;
        m_nLastByte = -1;
        m_nPosition = offset;
        return true;
    }
    if (m_pInternetFile && offset > m_nPosition && offset - m_nPosition <= kSkipAhead)
    {
        const uint64_t skip = offset - m_nPosition;
        return ReadDirect(nullptr, size_t(skip)) == skip;
    }
    return Retrieve(offset);
}

uint32_t IfStreamInternet::ReadBlock()
{
    m_nBytes = 0;
    if (!m_pInternetFile || !m_pBuff)
        return 0;
    if (m_pBuff->GetSize() <= 0xFFFF)
    {
        m_pBuff->Reserve(0x20000);
        if (m_pBuff->GetSize() < kPortion)
            ReportAssertion(u"nReadPortion <= nSize", u"IfStreamInternet", __LINE__);
        return 0;
    }
    BYTE* data = m_pBuff->GetData();
    const uint32_t capacity = m_pBuff->GetSize();
    // Only whole portions are asked for: a buffer of 0x48000 bytes takes four (0x40000), as a
    // fifth would end at 0x50000. A short portion means the transfer is over.
    while (m_nBytes + kPortion <= capacity)
    {
        const size_t n = ReadDirect(data + m_nBytes, kPortion);
        m_nBytes += uint32_t(n);
        if (n < kPortion)
            break;
    }
    return m_nBytes;
}

DataStreamFtp::DataStreamFtp(const FtpConnectionHolder& connection, IStopEnum* stop)
    : m_connection(connection), m_pStop(stop)
{
}

DataStreamFtp::~DataStreamFtp()
{
    if (m_reader.IsOpen())
        Close(false);
}

int64_t DataStreamFtp::Tell()
{
    return int64_t(m_reader.m_nPosition);
}

size_t DataStreamFtp::Read(void* buffer, size_t elementSize, size_t count)
{
    if (elementSize == 0 || count == 0)
        return 0;
    // Keeps the product below from wrapping round.
    if (count > SIZE_MAX / elementSize)
        count = SIZE_MAX / elementSize;
    // Counts whole elements, though the offset moves by bytes: 10 bytes left and elements of 4
    // give 2, with the position 10 further on.
    return m_reader.ReadDirect(static_cast<BYTE*>(buffer), elementSize * count) / elementSize;
}

int DataStreamFtp::GetChar()
{
    ReportAssertion(u"0", u"IfStreamInternet", __LINE__);
    return 0;
}

int DataStreamFtp::ReadChar()
{
    BYTE b = 0;
    return m_reader.ReadDirect(&b, 1) == 1 ? int(b) : -1;
}

size_t DataStreamFtp::Write(const void*, size_t, size_t)
{
    ReportAssertion(u"0", u"IfStreamInternet", __LINE__);
    return 0;
}

// The value is returned as given and not stored; the next read yields the file's own byte.
int DataStreamFtp::StepBack(int value)
{
    const uint64_t position = m_reader.m_nPosition;
    if (position == 0 || position - 1 > m_reader.m_nSize)
        return -1;
    return m_reader.MoveTo(position - 1) ? value : -1;
}

int DataStreamFtp::Seek(int64_t offset, int origin)
{
    int64_t target = 0;
    if (!SeekTarget(offset, origin, int64_t(m_reader.m_nPosition), m_reader.m_nSize,
                    kUnknownStreamSize, target) ||
        target < 0 || uint64_t(target) > m_reader.m_nSize)
        return -1;
    return m_reader.MoveTo(uint64_t(target)) ? 0 : -1;
}

bool DataStreamFtp::Open()
{
    m_nBuffOut = 0;
    m_nBuffRead = 0;
    m_nPosition = 0;
    // The enumerators always give the listed size: 0xFFFFFFFF here is what
    // the server listed, which the reader refuses.
    if (!m_reader.Open(m_connection, m_strFullName, m_nSize, m_pStop) || m_reader.m_bFailed)
    {
        m_reader.Close();
        return false;
    }
    // Takes over the size the server gave when the listing had 0.
    m_nSize = m_reader.m_nSize;
    if (!m_reader.PrepareBuffer(m_pBuff))
    {
        m_reader.Close();
        return false;
    }
    // The target is created only after the retrieve and the buffer have succeeded, so a refused
    // file leaves none behind.
    if (m_pCopyData)
        m_pCopyData->CreateTargetFile(m_strFullName, m_strName, m_findData, -1);
    return true;
}

bool DataStreamFtp::Close(bool)
{
    m_reader.Close();
    if (m_pCopyData)
        return m_pCopyData->CloseTargetFile();
    return true;
}

bool DataStreamFtp::HasMore()
{
    return m_reader.IsOpen() && m_reader.m_nPosition < m_reader.m_nSize && !m_reader.m_bEndedEarly;
}

bool DataStreamFtp::EndedEarly()
{
    return m_reader.m_bEndedEarly;
}

uint32_t DataStreamFtp::ReadBlock(uint64_t&, int)
{
    return DeliverBlock(m_reader.ReadBlock());
}

void DataStreamFtp::SetBuffer(LockedBuffer* buffer)
{
    // The reader keeps its own pointer to the buffer, so an open one must be told of the change;
    // otherwise Open passes the buffer on.
    DataStreamI::SetBuffer(buffer);
    if (m_reader.IsOpen())
        m_reader.PrepareBuffer(buffer);
}
