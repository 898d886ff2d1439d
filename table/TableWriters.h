// Writing a table as the list shows it: the given columns in the given
// order, the shown rows in their order (the filtered ones while a filter is
// active), never the final empty row. Each cell is written as the list
// shows it in the table's code page, converted to the file's code page.
//
//   TableWriteError error;
//   if (!WriteCsv(model, columnIds, path, 65001, error))
//       ShowMessage(error.Describe(path));
//
// A file is never written over: the new text goes to a new hidden file
// beside it (CMirrorFileRedef: what a save that died left behind goes
// first) which is synced and then renamed over the old one in one step,
// keeping its mode and owner (a symlink's target is replaced, the link
// stays). Any failure removes the new file and leaves the old one as it
// was.
//
// Code pages: 1201 writes UTF-16BE, 1200, 12000 and 12001 UTF-16LE, with
// the mark (FE FF, FF FE) unless the table's file was in that encoding
// without one; 65001 writes UTF-8 (with EF BB BF only when the table's file
// had it); any other page writes its bytes, '#' standing for a character it
// lacks.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class CDataDisplay4Table;

struct TableWriteError
{
    enum class Kind
    {
        None,
        NoTable,
        // The table shown is not the whole file (still being read, or a read
        // that failed): writing it would lose the rest.
        Incomplete,
        NoDelimiter,
        // Table text has no quoting: a delimiter or a line break inside a
        // cell or title would read back in the wrong place.
        CellHoldsDelimiter,
        CodePageNotSupported,
        CannotCreate,
        WriteFailed,
    };
    Kind kind = Kind::None;
    // The system's errno of a failed create or write.
    int error = 0;
    // Where a cell holds the delimiter: the shown row (1 for the first; 0
    // for the titles) and the column's title.
    uint64_t row = 0;
    WString column;

    // The message a user is shown.
    WString Describe(const WString& path) const;
};

// Appends one CSV cell to a line: in quotes (each quote doubled) when it
// holds a quote, the separator, a carriage return or a line feed; a null or
// empty cell appends nothing.
void SaveInCSVFileUtil(WString& line, const WChar* text, WString& scratch,
                       WChar separator = u',');

// The table text: a header line "table" D columns D rows D code page D
// titles each followed by D, then one line per row, each cell followed by
// D; lines end in CR LF. An empty delimiter uses the first character of the
// table's delimiter set.
bool WriteTableText(CDataDisplay4Table& model, const std::vector<int32_t>& columnIds,
                    const WString& path, uint32_t codePage, const WString& delimiter,
                    TableWriteError& error);
// CSV: the cells of each row joined by "," (or by the separator: a tab
// for tab-separated values), lines ended by CR LF, no header. A row of only
// null cells (an empty line of the file) is an empty line; a row of one
// empty cell is written "".
bool WriteCsv(CDataDisplay4Table& model, const std::vector<int32_t>& columnIds,
              const WString& path, uint32_t codePage, TableWriteError& error,
              WChar separator = u',');
