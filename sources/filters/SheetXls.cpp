/*
 * Collects a sheet's texts in one pool, with an array of cells pointing into it, and writes them
 * to the sink in key order. SetCell has a fast path while cells come in rising order; other cells
 * are appended and counted in m_nUnordered until Compact sorts them. Output and GetCellCount rely
 * on a sorted array, so they compact first when that count is not zero.
 */
#include "sources/filters/SheetXls.h"

#include "sources/filters/DeviceStructDoc.h"

#include <algorithm>

void SheetXls::Append(uint32_t key, std::string_view text)
{
    // The offset is the pool's size before the text is added, so the entry has to be recorded
    // first.
    m_cells.push_back({key, uint32_t(text.size()), m_text.size()});
    m_text.append(text);
}

void SheetXls::SetCell(uint16_t row, uint16_t column, std::string_view text)
{
    m_bHasRows = true;
    const uint32_t key = Key(row, column);
    if (m_nUnordered == 0)
    {
        // Row 0, column 65,535 has key 65,535 and row 1, column 0 has 65,536, so comparing keys
        // compares rows first. An empty text here has nothing to hide and needs no entry.
        if (m_cells.empty() || m_cells.back().key < key)
        {
            if (!text.empty())
                Append(key, text);
            return;
        }
        if (m_cells.back().key == key)
        {
            // The last cell again: its text ends the pool.
            m_text.resize(m_cells.back().offset);
            m_cells.pop_back();
            if (!text.empty())
                Append(key, text);
            return;
        }
    }
    // An empty entry too: it hides what the cell held before.
    Append(key, text);
    ++m_nUnordered;
    // With 100 sorted entries the array waits for 4,096 unordered ones, with 10,000 for 10,000, so
    // the cost of a sort is spread over many calls.
    if (m_nUnordered >= std::max(kUnorderedMin, m_cells.size() - m_nUnordered))
        Compact();
}

void SheetXls::Compact()
{
    // The sort must be stable: entries of one cell stay in order of arrival, so the last of a run
    // is the newest.
    std::stable_sort(m_cells.begin(), m_cells.end(),
                     [](const Cell& a, const Cell& b) { return a.key < b.key; });
    std::string text;
    size_t kept = 0;
    for (size_t i = 0; i < m_cells.size(); ++i)
    {
        if (i + 1 < m_cells.size() && m_cells[i + 1].key == m_cells[i].key)
            continue;
        Cell cell = m_cells[i];
        // Tested only on the newest entry, so setting "a" and then an empty text drops the cell
        // altogether.
        if (cell.length == 0)
            continue;
        text.append(m_text, cell.offset, cell.length);
        cell.offset = text.size() - cell.length;
        m_cells[kept++] = cell;
    }
    m_cells.resize(kept);
    // Swapped only now, as the loop still copies from the old pool.
    m_text.swap(text);
    m_nUnordered = 0;
}

// Searches backwards through the array without sorting it. The view points into the pool and may
// not outlive the next change to the sheet.
std::string_view SheetXls::GetCell(uint16_t row, uint16_t column) const
{
    const uint32_t key = Key(row, column);
    // The last entry of the key holds its text.
    for (auto it = m_cells.rbegin(); it != m_cells.rend(); ++it)
        if (it->key == key)
            return std::string_view(m_text).substr(it->offset, it->length);
    return {};
}

size_t SheetXls::GetCellCount()
{
    if (m_nUnordered)
        Compact();
    return m_cells.size();
}

void SheetXls::OutputCell(std::string_view text)
{
    m_strWork.assign(text);
    m_strWork.push_back(' ');
    m_sink.Append(m_strWork.data(), uint32_t(m_strWork.size()));
}

void SheetXls::Output()
{
    if (m_nUnordered)
        Compact();
    for (const Cell& cell : m_cells)
    {
        if (m_sink.IsClosed())
            break;
        OutputCell(std::string_view(m_text).substr(cell.offset, cell.length));
    }
}

void SheetXls::Clear()
{
    // The array keeps its capacity for the next sheet, so GetMemoryUsage need not fall to zero.
    m_cells.clear();
    m_text.clear();
    m_nUnordered = 0;
    m_bHasRows = false;
}

bool SheetXls::IsClosed() const
{
    return m_sink.IsClosed();
}
