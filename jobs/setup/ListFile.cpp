/*
 * Converts between a list of strings and the bytes of a text file, and moves those bytes from and
 * to disk. Reading gathers the whole file before ParseListFile sees it, and the entries are
 * cleared first and filled last, so a failed read leaves them empty. EncodeListFile chooses one
 * encoding for the whole file, and WriteListFile hands the finished bytes to an IndexOutFile, with
 * Commit as the last step.
 */
#include "jobs/setup/ListFile.h"

#include "base/FileQueries.h"
#include "base/Strings.h"
#include "kestrin/index/IndexFiles.h"
#include "platform/FileAccess.h"
#include "platform/FileHandle.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>

namespace
{
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

void AddLine(std::vector<WString>& entries, WString line)
{
    // Trimming comes first, so an indented '#' also marks a line to skip and a line of blanks
    // counts as empty.
    TrimBlanks(line);
    if (line.empty() || line.front() == u'#')
        return;
    entries.push_back(std::move(line));
}

bool NeedsUtf8(const std::vector<WString>& entries)
{
    // One character above U+00FF switches the whole file: U+00E9 is written as the single byte E9
    // on its own, but as C3 A9 once another entry holds U+0100.
    if (std::any_of(entries.begin(), entries.end(),
                    [](const WString& entry)
                    {
                        return std::any_of(entry.begin(), entry.end(),
                                           [](WChar c) { return c > 0xFF; });
                    }))
        return true;
    // A first entry of one-byte characters EF BB BF... would be read back as
    // the mark and lose them: written in the form the mark announces instead.
    return !entries.empty() && entries.front().compare(0, 3, u"\u00EF\u00BB\u00BF") == 0;
}
} // namespace

std::vector<WString> ParseListFile(std::string_view bytes)
{
    std::vector<WString> entries;
    const bool utf8 = bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark;
    if (utf8)
        bytes.remove_prefix(kUtf8Mark.size());
    WString line;
    size_t start = 0;
    // start may equal the size: after a final line end this gives one more line, an empty one,
    // which AddLine drops. For "a", CR LF, "b" start goes from 0 to 3, and reaching the end of the
    // bytes then leaves the loop.
    while (start <= bytes.size())
    {
        size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        const std::string_view raw = bytes.substr(start, end - start);
        if (utf8)
            Utf8ToWide(raw, line);
        else
        {
            line.resize(raw.size());
            // The cast to unsigned char keeps bytes from 80 up in range: where char is signed, E9
            // would otherwise widen to FFE9.
            std::transform(raw.begin(), raw.end(), line.begin(),
                           [](char c) { return WChar(static_cast<unsigned char>(c)); });
        }
        AddLine(entries, line);
        if (end == bytes.size())
            break;
        // CR LF is one line end; a lone CR or LF is one too.
        start = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2
                                                                                            : 1);
    }
    return entries;
}

std::string EncodeListFile(const std::vector<WString>& entries)
{
    const bool utf8 = NeedsUtf8(entries);
    std::string bytes(utf8 ? kUtf8Mark : std::string_view());
    for (const WString& entry : entries)
    {
        if (utf8)
            bytes += WideToUtf8(entry);
        else
            for (WChar c : entry)
                bytes += static_cast<char>(c);
        bytes += "\r\n";
    }
    return bytes;
}

bool ReadListFile(const WString& path, std::vector<WString>& entries, int& error)
{
    entries.clear();
    error = 0;
    FileHandle file(OpenFileForRead(NativePath(path)));
    FileStatus status;
    if (!file.IsValid() || !GetOpenFileStatus(file.Get(), status))
    {
        error = errno != 0 ? errno : EIO;
        return false;
    }
    if (status.size > kMaxListFileSize)
    {
        error = EFBIG;
        return false;
    }
    // Read to the end whatever the size said (the file may have grown), one
    // byte past the limit at most, which is how a file over it shows.
    std::string bytes(size_t(status.size) + 1, '\0');
    uint64_t got = 0;
    for (;;)
    {
        // A full buffer means more bytes came than the reported size. A file of 100 bytes gets a
        // buffer of 101: normally 100 are read and the next read returns 0, but if the file grew
        // and fills it, the buffer doubles to 202. Growth stops at one byte past the limit.
        if (got == bytes.size())
        {
            if (bytes.size() > kMaxListFileSize)
            {
                error = EFBIG;
                return false;
            }
            bytes.resize(size_t(std::min<uint64_t>(kMaxListFileSize + 1, bytes.size() * 2)));
        }
        const int64_t n = ReadAt(file.Get(), bytes.data() + got, bytes.size() - got, got);
        if (n < 0)
        {
            error = errno != 0 ? errno : EIO;
            return false;
        }
        if (n == 0)
            break;
        got += uint64_t(n);
    }
    // Cuts off the unused zero bytes, which would otherwise be parsed as text of the last line.
    bytes.resize(size_t(got));
    entries = ParseListFile(bytes);
    return true;
}

bool ReadListFile(const WString& path, std::vector<WString>& entries)
{
    int error = 0;
    return ReadListFile(path, entries, error);
}

bool WriteListFile(const WString& path, const std::vector<WString>& entries, int& error)
{
    error = 0;
    const std::string bytes = EncodeListFile(entries);
    IndexOutFile out;
    // Each step runs only when the one before it succeeded, so nothing is committed after a failed
    // write.
    if (out.Create(path) && out.Write(bytes.data(), bytes.size()) && out.Commit())
        return true;
    error = out.GetError() != 0 ? out.GetError() : EIO;
    return false;
}
