// The lines of a table file as bytes, read in large blocks: a line is what
// stands before a line feed, a carriage return and a line feed, or a
// carriage return alone (for UTF-16 the units 000A and 000D in the file's
// byte order), as Python's csv module reads them. A file of any size
// costs the block and the longest line; only regular files are opened, so
// a FIFO or a device never blocks the reader.
//
//   TableLineReader reader;
//   if (reader.Open(path) == 0)
//       for (std::string_view line; reader.Next(line);) ...
#pragma once

#include "platform/FileHandle.h"
#include "platform/WinTypes.h"
#include "table/TableStructure.h"

#include <cstdint>
#include <string_view>

class TableLineReader
{
public:
    enum class Mark
    {
        None,
        Utf16,   // FF FE
        Utf16Be, // FE FF
        Utf8,    // EF BB BF
    };

    TableLineReader() = default;
    ~TableLineReader();
    TableLineReader(const TableLineReader&) = delete;
    TableLineReader& operator=(const TableLineReader&) = delete;

    // 0, or the errno of the failure.
    int Open(const WString& path);
    uint64_t GetSize() const { return m_nSize; }
    // Reads and skips a byte-order mark at the start of the file; after a
    // UTF-16 mark lines are read in 16-bit units of its byte order.
    Mark ReadMark();
    // The first bytes of the file (at most `most`, fewer when the file is
    // shorter), before any line is taken; valid until the next call.
    std::string_view Peek(size_t most);
    // Reads lines in 16-bit units from here on (a file without a mark
    // whose bytes are UTF-16).
    void SetUtf16(bool bigEndian);

    // The next line (valid until the next call) and what ended it; false
    // at the end of the file or when a read failed (GetError).
    bool Next(std::string_view& line, TableLineEnd& end);
    bool Next(std::string_view& line)
    {
        TableLineEnd end = TableLineEnd::None;
        return Next(line, end);
    }
    // Whether the last line returned ended with a line end (the last line
    // of a file may not).
    bool LastLineHadFeed() const { return m_bLastFeed; }
    // Whether no line follows (reads ahead as much as it needs).
    bool AtEnd();
    // The file offset just past the last line returned, and where it began.
    uint64_t GetConsumed() const { return m_nConsumed; }
    uint64_t GetLineOffset() const { return m_nLineOffset; }
    int GetError() const { return m_nError; }
    unsigned GetUnitSize() const { return m_nUnit; }
    bool IsBigEndian() const { return m_bBigEndian; }

private:
    // Reads more of the file behind what is buffered; false when nothing
    // more came (the end, or an error).
    bool Fill();
    // Where the first line feed or carriage return of the buffered bytes
    // from `from` lies, or npos.
    size_t FindLineEnd(size_t from) const;
    // Whether the buffered unit at `at` is that character.
    bool UnitIs(size_t at, char c) const;

    FileHandle m_fd;
    uint64_t m_nSize = 0;
    // System memory of its own: a line longer than the block grows it in
    // place, never copied into a second buffer.
    char* m_buffer = nullptr;
    size_t m_nCapacity = 0;
    size_t m_nPos = 0; // first byte not yet returned
    size_t m_nLen = 0; // bytes in the buffer
    size_t m_nSearched = 0; // bytes from m_nPos already known to hold no line end
    uint64_t m_nReadOffset = 0;
    uint64_t m_nConsumed = 0;
    uint64_t m_nLineOffset = 0;
    unsigned m_nUnit = 1;
    bool m_bBigEndian = false;
    bool m_bEof = false;
    bool m_bLastFeed = false;
    int m_nError = 0;
};
