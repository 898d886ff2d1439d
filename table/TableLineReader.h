// The lines of a table file as bytes, read in large blocks: a line is what
// stands before a line feed (for UTF-16 the unit 0A 00), without the
// carriage return right before it. A file of any size costs the block and
// the longest line; only regular files are opened, so a FIFO or a device
// never blocks the reader.
//
//   TableLineReader reader;
//   if (reader.Open(path) == 0)
//       for (std::string_view line; reader.Next(line);) ...
#pragma once

#include "platform/FileHandle.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string_view>

class TableLineReader
{
public:
    enum class Mark
    {
        None,
        Utf16, // FF FE
        Utf8,  // EF BB BF
    };

    // 0, or the errno of the failure.
    int Open(const WString& path);
    uint64_t GetSize() const { return m_nSize; }
    // Reads and skips a byte-order mark at the start of the file; after FF
    // FE lines are read in 16-bit units.
    Mark ReadMark();

    // The next line (valid until the next call) and whether a carriage
    // return stood before its line feed; false at the end of the file or
    // when a read failed (GetError).
    bool Next(std::string_view& line, bool& crlf);
    bool Next(std::string_view& line)
    {
        bool crlf = false;
        return Next(line, crlf);
    }
    // Whether no line follows (reads ahead as much as it needs).
    bool AtEnd();
    // The file offset just past the last line returned.
    uint64_t GetConsumed() const { return m_nConsumed; }
    int GetError() const { return m_nError; }
    unsigned GetUnitSize() const { return m_nUnit; }

private:
    // Reads more of the file behind what is buffered; false when nothing
    // more came (the end, or an error).
    bool Fill();
    // Where the line feed of the buffered bytes from m_nPos lies, or npos.
    size_t FindLineFeed(size_t from) const;

    FileHandle m_fd;
    uint64_t m_nSize = 0;
    std::unique_ptr<char[]> m_buffer;
    size_t m_nCapacity = 0;
    size_t m_nPos = 0; // first byte not yet returned
    size_t m_nLen = 0; // bytes in the buffer
    size_t m_nSearched = 0; // bytes from m_nPos already known to hold no line feed
    uint64_t m_nReadOffset = 0;
    uint64_t m_nConsumed = 0;
    unsigned m_nUnit = 1;
    bool m_bEof = false;
    int m_nError = 0;
};
