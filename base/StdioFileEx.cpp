/*
 * Reads and writes text files through one buffer that serves either reading or writing at a time,
 * over a handle that reads and writes at explicit offsets. The logical position is kept apart from
 * the buffer, so switching direction means flushing or dropping the buffer and carrying on from
 * that position. On top of this, the derived class turns lines into wide text: it settles on
 * UTF-16 or a code page when opening, passes over a byte order mark at the start, and converts
 * each line. Bytes written reach the file only on a flush, a seek, a close, a switch to reading or
 * a full buffer.
 */
#include "base/StdioFileEx.h"

#include "base/AnsiCodePage.h"
#include "base/LogManager.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace
{
constexpr size_t kBufferSize = 64 * 1024;
constexpr uint32_t kUtf8CodePage = 65001;
const unsigned char kUtf16Bom[2] = {0xFF, 0xFE};
const unsigned char kUtf8Bom[3] = {0xEF, 0xBB, 0xBF};

static_assert(std::endian::native == std::endian::little, "UTF-16LE is copied as it is in memory");
} // namespace

// ---------------------------------------------------------------- CStdioFile

CStdioFile::CStdioFile() : m_buffer(kBufferSize) {}

CStdioFile::~CStdioFile()
{
    // The result is lost here, so a caller that must know whether the last buffered bytes were
    // written has to call Close itself and check it.
    Close();
}

bool CStdioFile::Open(const WString& fileName, uint32_t openFlags, CFileException* error)
{
    // A file still open is flushed and closed first, even if the new open then fails. The error is
    // cleared only afterwards, so that nothing from the old file is taken for a failure of the new
    // one.
    CStdioFile::Close();
    m_nLastError = 0;
    StdioFileHandle::Access access;
    switch (openFlags & 3)
    {
    case modeRead:
        access = StdioFileHandle::Access::Read;
        break;
    case modeWrite:
        access = StdioFileHandle::Access::Write;
        break;
    case modeReadWrite:
        access = StdioFileHandle::Access::ReadWrite;
        break;
    default:
        m_nLastError = EINVAL;
        if (error)
            *error = CFileException{EINVAL, fileName};
        return false;
    }
    const bool create = (openFlags & modeCreate) != 0;
    // Existing contents are cut only when modeCreate is given without modeNoTruncate;
    // modeNoTruncate alone has no effect.
    const bool truncate = create && (openFlags & modeNoTruncate) == 0;
    m_bWriteFailed = false;
    if (const int failure = OpenHandle(m_file, fileName, access, create, truncate))
    {
        m_nLastError = failure;
        if (error)
            *error = CFileException{m_nLastError, fileName};
        return false;
    }
    m_strFileName = fileName;
    m_mode = BufferMode::None;
    m_nBufStart = m_nPos = 0;
    m_nBufLen = 0;
    return true;
}

// Turns the handle's yes or no into an error number: 0 means opened, and Open passes any other
// value on to the caller.
int CStdioFile::OpenHandle(StdioFileHandle& file, const WString& fileName,
                           StdioFileHandle::Access access, bool create, bool truncate)
{
    return file.Open(WideToUtf8(fileName), access, create, truncate) ? 0 : file.GetLastError();
}

bool CStdioFile::Close()
{
    if (!m_file.IsOpen())
        return true;
    // The handle is closed even when the flush fails, and the answer is true only if both succeed.
    // If both fail, the error of the close replaces that of the flush.
    const bool flushed = FlushWrite();
    const bool closed = m_file.Close();
    if (!closed)
        m_nLastError = m_file.GetLastError();
    m_mode = BufferMode::None;
    m_nBufLen = 0;
    return flushed && closed;
}

// Forgets the buffer without writing it, so pending writes must be flushed before this. The
// logical position stays, and the next read or write starts from there.
void CStdioFile::DropBuffer()
{
    m_mode = BufferMode::None;
    m_nBufLen = 0;
}

bool CStdioFile::FlushWrite()
{
    if (m_mode != BufferMode::Writing)
        return true;
    // The bytes go to the offset where the buffer began, not to the current position, which has
    // already moved past them. An empty write buffer counts as success.
    const bool ok = m_nBufLen == 0 || m_file.WriteAt(m_nBufStart, m_buffer.data(), m_nBufLen);
    if (!ok)
    {
        m_nLastError = m_file.GetLastError();
        // Stays set until the next successful or failed attempt to open a file with valid access
        // flags, so a failure in an earlier flush can still be seen after later writes succeed.
        m_bWriteFailed = true;
    }
    DropBuffer();
    return ok;
}

bool CStdioFile::Flush()
{
    return FlushWrite();
}

bool CStdioFile::FillBuffer()
{
    // Pending writes go out first, because the same memory is about to be filled and the read may
    // cover the bytes just written.
    if (!FlushWrite())
        return false;
    const int64_t n = m_file.ReadAt(m_nPos, m_buffer.data(), m_buffer.size());
    // End of file and a read error both answer false; only the error sets m_nLastError.
    if (n <= 0)
    {
        if (n < 0)
            m_nLastError = m_file.GetLastError();
        DropBuffer();
        return false;
    }
    m_mode = BufferMode::Reading;
    m_nBufStart = m_nPos;
    m_nBufLen = static_cast<size_t>(n);
    return true;
}

uint32_t CStdioFile::Read(void* buffer, uint32_t count)
{
    if (!m_file.IsOpen())
        return 0;
    auto* out = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count)
    {
        // Bytes are served from the buffer while the position lies inside it; otherwise it is
        // refilled at the position. A request larger than the buffer takes several rounds, and a
        // short count means end of file or an error.
        if (m_mode == BufferMode::Reading && m_nPos < m_nBufStart + m_nBufLen)
        {
            const size_t offset = static_cast<size_t>(m_nPos - m_nBufStart);
            const size_t n = std::min<size_t>(m_nBufLen - offset, count - done);
            std::memcpy(out + done, m_buffer.data() + offset, n);
            done += static_cast<uint32_t>(n);
            m_nPos += n;
            continue;
        }
        if (!FillBuffer())
            break;
    }
    return done;
}

bool CStdioFile::Write(const void* data, uint32_t count)
{
    if (!m_file.IsOpen())
        return false;
    // Read-ahead can be dropped without loss, since the logical position, not the end of the
    // buffer, decides where the write lands.
    if (m_mode == BufferMode::Reading)
        DropBuffer();
    if (m_mode == BufferMode::None)
    {
        m_mode = BufferMode::Writing;
        m_nBufStart = m_nPos;
        m_nBufLen = 0;
    }
    const auto* in = static_cast<const char*>(data);
    // While writing, the position equals m_nBufStart + m_nBufLen. With 65,000 bytes held, 1,000
    // more would pass 65,536, so the held bytes are flushed and the new ones start an empty
    // buffer.
    if (m_nBufLen + count > m_buffer.size())
    {
        if (!FlushWrite())
            return false;
        // A block of at least the buffer's size goes straight to the file. The flush above has to
        // come first to keep the bytes in order, and the mode stays None afterwards.
        if (count >= m_buffer.size())
        {
            if (!m_file.WriteAt(m_nPos, in, count))
            {
                m_nLastError = m_file.GetLastError();
                m_bWriteFailed = true;
                return false;
            }
            m_nPos += count;
            return true;
        }
        m_mode = BufferMode::Writing;
        m_nBufStart = m_nPos;
    }
    std::memcpy(m_buffer.data() + m_nBufLen, in, count);
    m_nBufLen += count;
    m_nPos += count;
    return true;
}

int64_t CStdioFile::Seek(int64_t offset, int from)
{
    if (!m_file.IsOpen())
        return -1;
    int64_t base = 0;
    if (from == current)
        base = static_cast<int64_t>(m_nPos);
    else if (from == end)
    {
        // The length includes bytes not yet flushed, so the end is right even before the flush
        // below.
        base = static_cast<int64_t>(GetLength());
    }
    const int64_t target = base + offset;
    if (target < 0)
    {
        m_nLastError = EINVAL;
        return -1;
    }
    // A write buffer holds one contiguous run ending at the position, so it must go out before the
    // position jumps.
    if (!FlushWrite())
        return -1;
    // A read buffer stays useful when the target lies inside it.
    if (m_mode == BufferMode::Reading &&
        (uint64_t(target) < m_nBufStart || uint64_t(target) > m_nBufStart + m_nBufLen))
        DropBuffer();
    m_nPos = static_cast<uint64_t>(target);
    return target;
}

uint64_t CStdioFile::GetLength()
{
    if (!m_file.IsOpen())
        return 0;
    uint64_t pending = 0;
    // Buffered writes may reach past the size on disk. With 100 bytes on disk and 30 buffered from
    // offset 90, the length is 120; with 5 buffered from offset 10 it stays 100.
    if (m_mode == BufferMode::Writing)
        pending = m_nBufStart + m_nBufLen;
    const int64_t size = m_file.GetSize();
    if (size < 0)
        m_nLastError = m_file.GetLastError();
    return std::max<uint64_t>(size < 0 ? 0 : uint64_t(size), pending);
}

bool CStdioFile::SetLength(uint64_t length)
{
    // Flushed before the cut, or a later flush could lengthen the file again. The read buffer goes
    // too, as it may hold bytes beyond the new end; the position is left alone.
    if (!FlushWrite())
        return false;
    DropBuffer();
    if (!m_file.Truncate(length))
    {
        m_nLastError = m_file.GetLastError();
        return false;
    }
    return true;
}

// Collects bytes up to and including a line feed, refilling the buffer as often as needed. With
// unitSize 2 the line feed is the pair 0x0A 0x00, aligned to the start of the line. A last line
// without a line feed still answers true; false means nothing was read.
bool CStdioFile::ReadRawLine(std::string& line, unsigned unitSize)
{
    line.clear();
    m_bLineCut = false;
    if (!m_file.IsOpen())
        return false;
    bool any = false;
    // The bytes of the line so far and the last of them, kept or dropped.
    uint64_t total = 0;
    char last = 0;
    for (;;)
    {
        if (m_mode != BufferMode::Reading || m_nPos >= m_nBufStart + m_nBufLen)
        {
            if (!FillBuffer())
                return any;
        }
        const size_t offset = static_cast<size_t>(m_nPos - m_nBufStart);
        const char* avail = m_buffer.data() + offset;
        const size_t count = m_nBufLen - offset;
        size_t take = count;
        bool found = false;
        if (unitSize == 1)
        {
            if (const void* nl = std::memchr(avail, '\n', count))
            {
                take = static_cast<size_t>(static_cast<const char*>(nl) - avail) + 1;
                found = true;
            }
        }
        else
        {
            // A unit split by the buffer's edge: its second byte comes first.
            size_t start = 0;
            // An odd total means the previous buffer ended inside a unit. If that byte was 0x0A
            // and this buffer starts with 0, the line ends here after one byte; otherwise whole
            // units begin at offset 1.
            if (total % 2 == 1)
            {
                if (last == '\n' && avail[0] == 0)
                {
                    take = 1;
                    found = true;
                }
                start = 1;
            }
            size_t i = start;
            while (!found && i < count)
            {
                const void* nl = std::memchr(avail + i, '\n', count - i);
                if (!nl)
                    break;
                const size_t at = static_cast<size_t>(static_cast<const char*>(nl) - avail);
                // Only a 0x0A in the low byte can be a line feed. The bytes 41 0A are U+0A41, with
                // 0x0A at an odd offset, and the search goes on behind it; 0A 01 is U+010A and
                // fails the next test.
                if ((at - start) % 2 != 0)
                {
                    i = at + 1; // the high byte of some other unit
                    continue;
                }
                if (at + 1 < count)
                {
                    if (avail[at + 1] == 0)
                    {
                        take = at + 2;
                        found = true;
                    }
                    else
                        i = at + 2;
                    continue;
                }
                break; // the 0x0A ends the buffer: decided with the next byte
            }
        }
        // Bytes over the limit are still consumed but not stored, so the next call starts on the
        // next line. With a limit of 10, 8 bytes kept and 5 more taken, 2 are appended and
        // m_bLineCut is set. A limit of 0 means none.
        const size_t room =
            m_nMaxLineBytes == 0 ? take : m_nMaxLineBytes - std::min(m_nMaxLineBytes, line.size());
        line.append(avail, std::min(take, room));
        m_bLineCut = m_bLineCut || take > room;
        total += take;
        last = avail[take - 1];
        m_nPos += take;
        any = true;
        if (found)
            return true;
    }
}

// Writes the UTF-16 units as they are in memory, without the terminating zero and without adding a
// line end; null writes nothing and succeeds.
bool CStdioFile::WriteString(const WChar* text)
{
    if (!text)
        return true;
    size_t length = 0;
    while (text[length])
        ++length;
    return Write(text, static_cast<uint32_t>(length * sizeof(WChar)));
}

bool CStdioFile::ReadString(WString& line)
{
    line.clear();
    std::string raw;
    if (!ReadRawLine(raw, 2))
        return false;
    // Only the line feed is removed here; a carriage return before it stays in the line. An odd
    // last byte falls away in the division below: 5 bytes give 2 characters.
    if (raw.size() >= 2 && raw[raw.size() - 2] == '\n' && raw.back() == 0)
        raw.resize(raw.size() - 2);
    line.resize(raw.size() / 2);
    std::memcpy(line.data(), raw.data(), line.size() * 2);
    return true;
}

WChar* CStdioFile::ReadString(WChar* buffer, uint32_t maxChars)
{
    if (!buffer || maxChars == 0)
        return nullptr;
    uint32_t n = 0;
    // One place is kept for the terminating zero, so at most maxChars - 1 units are read. The line
    // feed is stored too, and a longer line continues with the next call. Null means nothing was
    // read, which is also the answer for maxChars 1.
    while (n + 1 < maxChars)
    {
        WChar c;
        if (Read(&c, 2) != 2)
            break;
        buffer[n++] = c;
        if (c == u'\n')
            break;
    }
    buffer[n] = 0;
    return n == 0 ? nullptr : buffer;
}

// -------------------------------------------------------------- CStdioFileEx

bool CStdioFileEx::Open(const WString& fileName, uint32_t openFlags, CFileException* error)
{
    m_bIsUnicodeText = (openFlags & modeWriteUnicode) != 0;
    // Binary always: line ends are this class's business.
    m_nFlags = (openFlags & ~uint32_t(typeText)) | typeBinary;
    if (!CStdioFile::Open(fileName, m_nFlags & ~modeWriteUnicode, error))
        return false;
    const uint32_t access = openFlags & 3;
    // The mark can be looked for only with read access, and only in a file opened without
    // modeCreate. There the file's first two bytes override modeWriteUnicode; in the other cases
    // the caller's flag stands.
    if ((openFlags & modeCreate) == 0 && access != modeWrite)
    {
        const uint64_t length = GetLength();
        // An empty file has nothing to tell: when it is opened for writing,
        // the caller's choice of UTF-16 stands.
        if (!(length == 0 && access == modeReadWrite))
        {
            unsigned char mark[2] = {};
            m_bIsUnicodeText =
                Read(mark, 2) == 2 && mark[0] == kUtf16Bom[0] && mark[1] == kUtf16Bom[1];
            CStdioFile::Seek(0, begin);
        }
    }
    m_bAtStart = true;
    return true;
}

int64_t CStdioFileEx::Seek(int64_t offset, int from)
{
    // Lets ReadString look for the mark again after a return to the start; it also checks that the
    // position is 0, so seeking elsewhere skips nothing.
    m_bAtStart = true;
    return CStdioFile::Seek(offset, from);
}

bool CStdioFileEx::SetCodePage(int codePage)
{
    // -1 selects the ANSI code page and UTF-8 has its own conversion path, so neither needs the
    // probe. Others must open and have one-byte minimum characters, because lines are split at a
    // single 0x0A byte. A refused page leaves the earlier setting in place.
    if (codePage != -1 && codePage != int(kUtf8CodePage))
    {
        CodePageConverter probe;
        if (codePage <= 0 || !probe.Open(static_cast<uint32_t>(codePage)) ||
            probe.GetMinCharSize() != 1)
            return false;
    }
    m_nFileCodePage = codePage;
    return true;
}

uint64_t CStdioFileEx::GetCharCount()
{
    if (!IsOpen())
        return 0;
    const uint64_t length = GetLength();
    // For UTF-16, the two bytes of the mark are taken off: 10 bytes give 4 characters. The test
    // for less than 2 keeps the unsigned subtraction from wrapping. Otherwise this is the length
    // in bytes.
    if (m_bIsUnicodeText)
        return length < 2 ? 0 : (length - 2) / 2;
    return length;
}

void CStdioFileEx::SkipByteOrderMark()
{
    // Skipped only when present: a UTF-16 file written without its mark
    // keeps its first character.
    unsigned char mark[3] = {};
    if (m_bIsUnicodeText)
    {
        if (Read(mark, 2) != 2 || mark[0] != kUtf16Bom[0] || mark[1] != kUtf16Bom[1])
            CStdioFile::Seek(0, begin);
    }
    else if (m_nFileCodePage == int(kUtf8CodePage))
    {
        if (Read(mark, 3) != 3 || std::memcmp(mark, kUtf8Bom, 3) != 0)
            CStdioFile::Seek(0, begin);
    }
}

bool CStdioFileEx::PrepareConverter(uint32_t codePage)
{
    // The converter is kept from line to line and reopened only when the code page changes.
    if (m_converter.IsOpen() && m_converter.GetCodePage() == codePage)
        return true;
    return m_converter.Open(codePage);
}

bool CStdioFileEx::ToWide(const std::string& bytes, WString& out)
{
    const uint32_t codePage =
        m_nFileCodePage == -1 ? GetAnsiCodePage() : static_cast<uint32_t>(m_nFileCodePage);
    if (codePage == kUtf8CodePage)
    {
        // Bytes that are not UTF-8 become escapes that write back as the
        // same bytes, so rewriting a file never changes what it did not touch.
        Utf8ToWide(bytes, out);
        return true;
    }
    if (PrepareConverter(codePage))
        return m_converter.ToWide(bytes, out);
    // Only the default setting falls back to the platform's ANSI conversion when no converter
    // opens; a page chosen explicitly reports failure instead.
    if (m_nFileCodePage == -1)
    {
        out = AnsiToWide(bytes);
        return true;
    }
    return false;
}

bool CStdioFileEx::FromWide(WStringView text, std::string& out)
{
    const uint32_t codePage =
        m_nFileCodePage == -1 ? GetAnsiCodePage() : static_cast<uint32_t>(m_nFileCodePage);
    if (codePage == kUtf8CodePage)
    {
        out = WideToUtf8(text);
        return true;
    }
    // Going through unsigned char keeps the value in 0 to 255: where char is signed, 0xBF would
    // otherwise widen to 0xFFBF instead of 0x00BF.
    const auto defaultChar = static_cast<unsigned char>(m_chDefault);
    if (PrepareConverter(codePage))
        return m_converter.FromWide(text, out, static_cast<WChar>(defaultChar));
    if (m_nFileCodePage == -1)
    {
        out = WideToAnsi(text, defaultChar);
        return true;
    }
    return false;
}

bool CStdioFileEx::ReadString(WString& line)
{
    line.clear();
    if (!IsOpen())
    {
        ReportAssertion(u"m_pStream != NULL", u"StdioFileEx", __LINE__);
        return false;
    }
    // The mark must be gone before the line is read, or it would become the line's first
    // character.
    if (m_bAtStart && GetPosition() == 0)
        SkipByteOrderMark();
    if (m_bIsUnicodeText)
    {
        if (!ReadRawLine(m_narrow, 2))
            return false;
        size_t size = m_narrow.size() & ~size_t(1); // an odd last byte is no character
        if (size >= 2 && m_narrow[size - 2] == '\n' && m_narrow[size - 1] == 0)
        {
            // The line feed goes first, and a carriage return only if it stood right before it, so
            // a lone one at the end of the file is kept. "a", CR, LF is 6 bytes and leaves 2, one
            // character.
            size -= 2;
            if (size >= 2 && m_narrow[size - 2] == '\r' && m_narrow[size - 1] == 0)
                size -= 2;
        }
        line.resize(size / 2);
        std::memcpy(line.data(), m_narrow.data(), size);
    }
    else
    {
        if (!ReadRawLine(m_narrow, 1))
            return false;
        if (!m_narrow.empty() && m_narrow.back() == '\n')
        {
            m_narrow.pop_back();
            if (!m_narrow.empty() && m_narrow.back() == '\r')
                m_narrow.pop_back();
        }
        if (!ToWide(m_narrow, line))
        {
            // The code page was checked when it was set; still, a line that
            // does not convert must not end the file for the caller.
            VARKEL_ASSERT(false);
            line.clear();
        }
    }
    m_bAtStart = false;
    return true;
}

WChar* CStdioFileEx::ReadString(WChar* buffer, uint32_t maxChars)
{
    VARKEL_ASSERT(false);
    // Takes raw UTF-16 units from the file, with neither the mark skipped nor the code page
    // applied, whatever the file's encoding.
    return CStdioFile::ReadString(buffer, maxChars);
}

bool CStdioFileEx::WriteString(const WChar* text)
{
    if (!IsOpen())
    {
        ReportAssertion(u"m_pStream != NULL", u"StdioFileEx", __LINE__);
        return false;
    }
    // Writing the mark moves the position off 0, so following calls do not repeat it. This comes
    // before the null check, so a null text at the start still writes the mark. Code pages other
    // than UTF-8 get none.
    if (m_bWriteBOM && GetPosition() == 0)
    {
        bool ok = true;
        if (m_bIsUnicodeText)
            ok = Write(kUtf16Bom, 2);
        else if (m_nFileCodePage == int(kUtf8CodePage))
            ok = Write(kUtf8Bom, 3);
        if (!ok)
            return false;
    }
    if (!text)
        return true;
    const WStringView view(text);
    if (m_bIsUnicodeText)
        return Write(view.data(), static_cast<uint32_t>(view.size() * sizeof(WChar)));
    // Converted in full before anything is written, so a failed conversion puts no part of the
    // text into the file.
    if (!FromWide(view, m_narrow))
    {
        VARKEL_ASSERT(false);
        return false;
    }
    return Write(m_narrow.data(), static_cast<uint32_t>(m_narrow.size()));
}
