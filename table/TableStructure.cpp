#include "table/TableStructure.h"

#include "app/core/ProgramOptions.h"
#include "base/AnsiCodePage.h"
#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
const WChar kStructureSource[] = u"TableStructureBase";

uint64_t MultiplyOrOpen(uint64_t a, uint64_t b)
{
    uint64_t product = 0;
    return __builtin_mul_overflow(a, b, &product) ? ITableStructureBase::kOpenCount : product;
}
} // namespace

// ---------------------------------------------------------------- TableTextBuffer

TableTextBuffer::~TableTextBuffer()
{
    FreeLargeMemory(m_pData, m_nCapacity * sizeof(WChar));
}

WChar* TableTextBuffer::Extend(size_t n)
{
    if (m_nCapacity - m_nLength < n + 1)
    {
        // Grows by half, in place where the system can: a cell of any size
        // costs little more than itself, and is never copied as it grows.
        size_t capacity = std::max<size_t>(m_nCapacity + m_nCapacity / 2, 32 * 1024);
        if (capacity < m_nLength + n + 1)
            capacity = m_nLength + n + 1;
        if (capacity > SIZE_MAX / sizeof(WChar))
            throw std::bad_alloc();
        void* grown =
            ResizeLargeMemory(m_pData, m_nCapacity * sizeof(WChar), capacity * sizeof(WChar));
        if (!grown)
            throw std::bad_alloc();
        m_pData = static_cast<WChar*>(grown);
        m_nCapacity = capacity;
    }
    WChar* at = m_pData + m_nLength;
    m_nLength += n;
    return at;
}

void TableTextBuffer::Append(const WChar* text, size_t n)
{
    if (n > 0)
        std::memcpy(Extend(n), text, n * sizeof(WChar));
}

void TableTextBuffer::Clear()
{
    m_nLength = 0;
    // A buffer that held a long cell gives its memory back.
    if (m_nCapacity > (size_t(1) << 20))
    {
        FreeLargeMemory(m_pData, m_nCapacity * sizeof(WChar));
        m_pData = nullptr;
        m_nCapacity = 0;
    }
}

WChar* TableTextBuffer::Release(size_t& bytes)
{
    if (!m_pData)
        Extend(0);
    const size_t need = (m_nLength + 1) * sizeof(WChar);
    const size_t page = GetPageSize();
    const size_t keep = (need + page - 1) / page * page;
    if (keep < m_nCapacity * sizeof(WChar))
        if (void* cut = ResizeLargeMemory(m_pData, m_nCapacity * sizeof(WChar), keep))
        {
            m_pData = static_cast<WChar*>(cut);
            m_nCapacity = keep / sizeof(WChar);
        }
    m_pData[m_nLength] = 0;
    WChar* data = m_pData;
    bytes = m_nCapacity * sizeof(WChar);
    m_pData = nullptr;
    m_nLength = 0;
    m_nCapacity = 0;
    return data;
}

// ---------------------------------------------------------------- ITableStructureBase

ITableStructureBase::ITableStructureBase() = default;

ITableStructureBase::~ITableStructureBase()
{
    FreeCells();
}

void ITableStructureBase::FreeCells()
{
    FreeLargeMemory(m_pCells, size_t(m_nElemsMax) * sizeof(const WChar*));
    m_pCells = nullptr;
    m_nElemsMax = 0;
    m_nElems = 0;
}

void ITableStructureBase::Clear()
{
    FreeCells();
    m_nRows = 0;
    m_nCols = 0;
    m_vecColumnNames.clear();
    m_vecRowLineEnds.clear();
    m_vecRowLineEnds.shrink_to_fit();
    m_pEmpty = nullptr;
    m_singles.reset();
}

void ITableStructureBase::Reallocate(uint64_t elements)
{
    if (elements > SIZE_MAX / sizeof(const WChar*))
        throw std::bad_alloc();
    const size_t oldBytes = size_t(m_nElemsMax) * sizeof(const WChar*);
    const size_t newBytes = size_t(elements) * sizeof(const WChar*);
    // The grid is system memory of its own: a move costs no copy, and the
    // part not yet filled reads as null without being touched.
    void* grid = m_pCells ? ResizeLargeMemory(m_pCells, oldBytes, newBytes)
                          : AllocateLargeMemory(newBytes);
    if (!grid)
        throw std::bad_alloc();
    m_pCells = static_cast<const WChar**>(grid);
    m_nElemsMax = elements;
}

void ITableStructureBase::Reset(uint64_t cols, uint64_t rows)
{
    Clear();
    cols = cols == kOpenCount ? 0 : cols;
    rows = rows == kOpenCount ? 0 : rows;
    m_nCols = cols;
    m_nRows = rows;
    const uint64_t declared = cols && rows ? MultiplyOrOpen(cols, rows) : kOpenCount;
    uint64_t elements = declared != kOpenCount && declared <= m_nCellBudget ? declared : kDefaultElems;
    elements = std::max<uint64_t>(1, std::min(elements, m_nCellBudget));
    Reallocate(elements);
    InitPool();
}

void ITableStructureBase::Grow(uint64_t n)
{
    if (m_nElemsMax >= m_nCellBudget)
        throw LimitBroken{TableLoadEnd::TooManyCells};
    uint64_t step = std::max(n, m_nElemsMax / 2);
    // A load that knows about how many elements its file makes grows the
    // grid to that, not half again past it.
    if (m_nGrowHint > m_nElemsMax + n)
        step = std::min(step, m_nGrowHint - m_nElemsMax);
    uint64_t elements = m_nElemsMax + step;
    if (elements < m_nElemsMax)
        throw std::bad_alloc();
    Reallocate(std::min(elements, m_nCellBudget));
}

const WChar* ITableStructureBase::GetCell(uint64_t row, uint64_t col) const
{
    if (row >= m_nRows || col >= m_nCols)
        return nullptr;
    // A header may declare more rows than the grid was given: what lies
    // beyond the allocation is empty, never read.
    const uint64_t i = MultiplyOrOpen(row, m_nCols);
    if (i == kOpenCount || i + col >= m_nElemsMax)
        return nullptr;
    return m_pCells[i + col];
}

const WChar* const* ITableStructureBase::GetRowCells(uint64_t row) const
{
    if (row >= m_nRows || m_nCols == 0)
        return nullptr;
    const uint64_t i = MultiplyOrOpen(row, m_nCols);
    if (i == kOpenCount || i + m_nCols > m_nElemsMax)
        return nullptr;
    return m_pCells + i;
}

void ITableStructureBase::SetCell(uint64_t row, uint64_t col, const WString& text)
{
    if (row >= m_nRows || col >= m_nCols)
        return;
    const WChar* pooled = AddString(text.data(), text.size());
    const uint64_t i = MultiplyOrOpen(row, m_nCols) + col;
    if (i + 1 >= m_nElemsMax)
        Grow(kDefaultElems);
    if (i >= m_nElemsMax)
    {
        ReportAssertion(u"nElems < m_nElemsMax", kStructureSource, __LINE__);
        return;
    }
    m_pCells[i] = pooled;
}

void ITableStructureBase::AddColumn()
{
    AddColumns(1);
}

void ITableStructureBase::AddColumns(uint64_t n)
{
    if (n == 0)
        return;
    const uint64_t cols = m_nCols;
    const uint64_t stored = MultiplyOrOpen(m_nRows, cols);
    const uint64_t added = MultiplyOrOpen(m_nRows, n);
    if (stored == kOpenCount || added == kOpenCount)
        throw std::bad_alloc();
    // Rows a header declared may lie beyond the grid: the new ones hold them.
    const uint64_t newMax = std::max(m_nElemsMax, stored) + added;
    if (newMax < added || newMax > SIZE_MAX / sizeof(const WChar*))
        throw std::bad_alloc();
    auto* grid = static_cast<const WChar**>(AllocateLargeMemory(size_t(newMax) * sizeof(const WChar*)));
    if (!grid)
        throw std::bad_alloc();
    // Each stored row moves n places further per row before it; the new
    // cells after it stay null.
    for (uint64_t row = 0, from = 0; row < m_nRows && from < m_nElemsMax; ++row, from += cols)
    {
        const uint64_t count = std::min(cols, m_nElemsMax - from);
        std::memcpy(grid + from + row * n, m_pCells + from, size_t(count) * sizeof(const WChar*));
    }
    const uint64_t elems = std::max(m_nElems, stored) + added;
    FreeCells();
    m_pCells = grid;
    m_nElemsMax = newMax;
    m_nElems = elems;
    m_nCols = cols + n;
}

bool ITableStructureBase::SetDelimiters(const WString& delimiters)
{
    if (delimiters == m_strDelimiters)
        return false;
    m_strDelimiters = delimiters;
    return true;
}

uint64_t ITableStructureBase::AppendRow(const WString& text)
{
    const uint64_t row = m_nRows;
    // A table without columns stays so: its rows hold no cells, and a text
    // that fixed a width now would leave the rows before it without theirs.
    if (m_nCols > 0 || m_nRows == 0)
        ParseDelimitedLine(text, true, 0);
    ++m_nRows;
    return row;
}

uint64_t ITableStructureBase::AppendRowsReordered(const WString& text, uint64_t nColumns,
                                                  const std::vector<uint32_t>* order)
{
    const uint64_t firstRow = m_nRows;
    if (m_nCols == 0)
    {
        ReportAssertion(u"m_nCols >= 1", kStructureSource, __LINE__);
        return firstRow;
    }
    if (nColumns > m_nCols)
        ReportAssertion(u"nColumns <= m_nCols", kStructureSource, __LINE__);
    if (nColumns == 0 || nColumns > m_nCols)
        nColumns = m_nCols;

    // The order moves the k-th field to column order[k]; the columns it does
    // not name follow in increasing order. One that repeats or names a
    // column the table lacks would move cells out of their row: it is
    // reported and the fields stay in reading order.
    std::vector<uint64_t> places;
    if (order)
    {
        std::vector<bool> named(static_cast<size_t>(m_nCols), false);
        bool valid = order->size() == nColumns;
        for (size_t k = 0; valid && k < order->size(); ++k)
        {
            const uint32_t column = (*order)[k];
            valid = column < m_nCols && !named[column];
            if (valid)
            {
                named[column] = true;
                places.push_back(column);
            }
        }
        for (uint64_t column = 0; valid && column < m_nCols; ++column)
            if (!named[size_t(column)])
                places.push_back(column);
        if (!valid || places.size() != m_nCols)
        {
            ReportAssertion(u"nColumns == m_nCols", kStructureSource, __LINE__);
            places.clear();
        }
    }

    const uint64_t firstElem = m_nElems;
    uint64_t added = 0;
    try
    {
        added = ParseDelimitedLine(text, false, nColumns) / m_nCols;
    }
    catch (const std::bad_alloc&)
    {
        LogLine(u"Table: out of memory while adding rows", LOG_ERROR);
        added = kOpenCount;
    }
    // The limit counts the rows of a file; one more, the list's final empty
    // row, may stand above it, and no other.
    if (added == kOpenCount || added > m_nRowLimit + 1 || m_nRows > m_nRowLimit + 1 - added)
    {
        if (added != kOpenCount)
            LogLine(u"Table: the rows to add would pass the most a table can hold", LOG_ERROR);
        std::fill(m_pCells + firstElem, m_pCells + m_nElems, nullptr);
        m_nElems = firstElem;
        return firstRow;
    }
    if (!places.empty())
    {
        std::vector<const WChar*> row(static_cast<size_t>(m_nCols));
        for (uint64_t r = 0; r < added; ++r)
        {
            const WChar** cells = m_pCells + firstElem + r * m_nCols;
            std::copy(cells, cells + m_nCols, row.begin());
            for (uint64_t k = 0; k < m_nCols; ++k)
                cells[places[size_t(k)]] = row[size_t(k)];
        }
    }
    m_nRows += added;
    return firstRow;
}

const WChar* ITableStructureBase::EmptyText()
{
    if (!m_pEmpty)
        m_pEmpty = AddString(u"", 0);
    return m_pEmpty;
}

const WChar* ITableStructureBase::SingleText(WChar c)
{
    if (!m_singles)
        m_singles = NewZeroedArray<const WChar*>(0x10000);
    const WChar*& text = m_singles[c];
    if (!text)
        text = AddString(&c, 1);
    return text;
}

void ITableStructureBase::CheckColumns(uint64_t columns) const
{
    if (columns > kMaxColumns)
        throw LimitBroken{TableLoadEnd::TooManyColumns};
}

// ---------------------------------------------------------------- CTableStructure

CTableStructure::CTableStructure()
{
    const WString& setting = CProgramOptions::GetInstance().m_strTableDelimiters;
    m_strDelimiters = setting.empty() ? WString(u";: ,") : setting;
    m_nCodePage = GetAnsiCodePage();
}

CTableStructure::~CTableStructure()
{
    CTableStructure::Clear();
}

void CTableStructure::InitPool()
{
    ClearPool();
}

void CTableStructure::ClearPool()
{
    for (const Chunk& chunk : m_chunks)
        FreeLargeMemory(chunk.data, chunk.chars * sizeof(WChar));
    m_chunks.clear();
    m_pFree = nullptr;
    m_nFree = 0;
    m_nPoolChars = 0;
    for (const LongText& text : m_longTexts)
        FreeLargeMemory(text.data, text.bytes);
    m_longTexts.clear();
    m_nLongTextBytes = 0;
}

void CTableStructure::AddChunk(size_t atLeast)
{
    // Small tables take little; large ones take chunks of up to 32 MB.
    constexpr size_t kFirstChunk = 32 * 1024;
    constexpr size_t kLargestChunk = 16 * 1024 * 1024;
    size_t chars = m_chunks.empty() ? kFirstChunk : std::min(m_chunks.back().chars * 2, kLargestChunk);
    chars = std::max(chars, atLeast);
    auto* data = static_cast<WChar*>(AllocateLargeMemory(chars * sizeof(WChar)));
    if (!data)
        throw std::bad_alloc();
    try
    {
        m_chunks.push_back({data, chars});
    }
    catch (...)
    {
        FreeLargeMemory(data, chars * sizeof(WChar));
        throw;
    }
    m_pFree = data;
    m_nFree = chars;
    m_nPoolChars += chars;
}

WChar* CTableStructure::AllocateText(size_t length)
{
    if (length >= kPoolBlockSize)
    {
        // A text longer than a block is kept whole in memory of its own.
        if (length >= SIZE_MAX / sizeof(WChar))
            throw std::bad_alloc();
        const size_t bytes = (length + 1) * sizeof(WChar);
        auto* data = static_cast<WChar*>(AllocateLargeMemory(bytes));
        if (!data)
            throw std::bad_alloc();
        try
        {
            m_longTexts.push_back({data, bytes});
        }
        catch (...)
        {
            FreeLargeMemory(data, bytes);
            throw;
        }
        m_nLongTextBytes += bytes;
        return data;
    }
    if (m_nFree < length + 1)
        AddChunk(kPoolBlockSize);
    WChar* pooled = m_pFree;
    pooled[length] = 0;
    m_pFree += length + 1;
    m_nFree -= length + 1;
    return pooled;
}

const WChar* CTableStructure::AddString(const WChar* text, size_t length)
{
    WChar* pooled = AllocateText(length);
    if (length > 0)
        std::memcpy(pooled, text, length * sizeof(WChar));
    return pooled;
}

const WChar* CTableStructure::AdoptText(TableTextBuffer& text)
{
    if (text.size() < kPoolBlockSize)
    {
        const WChar* pooled = AddString(text.data(), text.size());
        text.Clear();
        return pooled;
    }
    m_longTexts.reserve(m_longTexts.size() + 1);
    size_t bytes = 0;
    WChar* data = text.Release(bytes);
    m_longTexts.push_back({data, bytes});
    m_nLongTextBytes += bytes;
    return data;
}

void CTableStructure::Clear()
{
    ITableStructureBase::Clear();
    ClearPool();
}

uint64_t CTableStructure::GetMemoryUsage() const
{
    return m_nElemsMax * sizeof(const WChar*) + m_nPoolChars * sizeof(WChar) + m_nLongTextBytes +
           m_longTexts.capacity() * sizeof(LongText);
}
