// SheetXls: the cells of the Excel sheet being read. The reader sets cells
// as their records come, in any order; when the sheet ends, Output writes
// every cell that holds text to the text sink, rows in order and the
// columns of a row in order, each followed by one space, and Clear forgets
// the sheet.
//
// The sheet is sparse: only cells that hold text take memory, so a record
// that addresses row 65,535 or column 65,535 costs no more than one at the
// sheet's corner. A cell set empty (a blank cell) holds no text, but the
// sheet still counts as holding rows until it is cleared.
//
// Records normally come row by row and column by column: such cells are
// appended to a sorted array and their texts to one pool. Cells that come
// out of order are appended as they come, the last text of a cell winning,
// and the array is sorted and rid of replaced and emptied cells when the
// sheet is written, or earlier once such entries are as many as the rest,
// so that the memory stays in proportion to the cells that hold text.
#pragma once

#include "base/Types.h"

#include <string>
#include <string_view>
#include <vector>

class DeviceStructDoc;

class SheetXls
{
public:
    explicit SheetXls(DeviceStructDoc& sink) : m_sink(sink) {}
    virtual ~SheetXls() = default;
    SheetXls(const SheetXls&) = delete;
    SheetXls& operator=(const SheetXls&) = delete;

    // Gives the cell its text, replacing what it held; an empty text
    // leaves the cell empty.
    void SetCell(uint16_t row, uint16_t column, std::string_view text);
    // The text of a cell, empty when it has none.
    std::string_view GetCell(uint16_t row, uint16_t column) const;
    // Whether a cell was set or addressed since the sheet was last cleared.
    bool HasRows() const { return m_bHasRows; }
    // A cell is addressed without being given text.
    void MarkRows() { m_bHasRows = true; }
    // Cells that hold text (sorting out the cells that came out of order).
    size_t GetCellCount();
    // Bytes the cells and their texts take.
    size_t GetMemoryUsage() const { return m_cells.capacity() * sizeof(Cell) + m_text.capacity(); }

    void Output();
    void Clear();

    // Whether the sink takes no more text (later sheets may be skipped).
    bool IsClosed() const;

    // Out-of-order entries that may wait before the array is sorted.
    static constexpr size_t kUnorderedMin = 4096;

private:
    struct Cell
    {
        uint32_t key; // row in the high half, column in the low half
        uint32_t length;
        size_t offset; // of the text in the pool
    };

    static uint32_t Key(uint16_t row, uint16_t column) { return uint32_t(row) << 16 | column; }
    void Append(uint32_t key, std::string_view text);
    // Sorts the cells, keeps the last entry of each and drops the empty
    // ones; the pool keeps only their texts.
    void Compact();
    void OutputCell(std::string_view text);

    DeviceStructDoc& m_sink;
    std::vector<Cell> m_cells;
    std::string m_text;
    // Entries appended since the array was last sorted (0: it is sorted,
    // with one entry per cell and no empty one).
    size_t m_nUnordered = 0;
    bool m_bHasRows = false;
    // The last cell's text with its trailing space.
    std::string m_strWork;
};
