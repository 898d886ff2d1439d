/*
 * Holds the rows of a search as parallel arrays (index id, resource id and optional score arrays)
 * and the trees whose records those rows name. Row 0 is a sentinel without a tree, so hits start
 * at row 1 and m_nResult counts the sentinel too. Adding a row also sets a bit for HasRow and may
 * copy the row to a feed; sorting, filtering and grouping then rearrange the arrays in place, and
 * Save and Load carry rows and trees together. Locked methods call others that lock m_cs again, so
 * it has to be a recursive mutex.
 */
#include "kestrin/results/ResultStructure.h"

#include "base/ByteStream.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/TypedSorts.h"
#include "kestrin/core/ResourceFilterI.h"
#include "kestrin/results/ResultSorts.h"
#include "kestrin/tree/RecordBlocks.h"

#include <algorithm>
#include <cstring>

namespace
{
const WChar* const kResultSource = u"ResultStructure";

void Report(const WChar* expression, uint32_t line)
{
    ReportAssertion(expression, kResultSource, line);
}

// Word k of a block: record words are addressed by a byte.
inline uint8_t WordAt(const Index2FileBase::Block& block, uint32_t k)
{
    return uint8_t(block.m_nStart + k);
}

// Writes eight digits, the highest four bits first, with leading zeros kept: 0x1A becomes
// 0000001a. Words appended one after another therefore stay aligned at eight characters each.
void AppendHexWord(WString& text, uint32_t word)
{
    static const char digits[] = "0123456789abcdef";
    for (int shift = 28; shift >= 0; shift -= 4)
        text += WChar(digits[(word >> shift) & 0xF]);
}

// Rows are written and read in chunks so that a block of millions of rows
// costs a few large writes, not millions of small ones.
constexpr uint32_t kRowChunk = 1 << 15;

// Converts and writes up to 32768 values at a time through one reused buffer: 40000 values go out
// as 32768 and then 7232. The first failed write ends the work, with the earlier chunks already in
// the stream.
template <typename T, typename Put>
bool WriteArray(ByteOutStream& out, const T* values, uint32_t count, Put put)
{
    std::vector<uint8_t> bytes;
    for (uint32_t at = 0; at < count; at += kRowChunk)
    {
        const uint32_t n = std::min(kRowChunk, count - at);
        bytes.resize(size_t(n) * sizeof(T));
        for (uint32_t i = 0; i < n; ++i)
            put(&bytes[size_t(i) * sizeof(T)], values[at + i]);
        if (!out.Write(bytes.data(), bytes.size()))
            return false;
    }
    return true;
}

// Reads count values into a vector that grows only as the bytes arrive, so
// a forged count cannot make the loader allocate more than the input holds.
template <typename T, typename Get>
bool ReadArray(ByteInStream& in, std::vector<T>& values, uint32_t count, Get get)
{
    values.clear();
    std::vector<uint8_t> bytes;
    for (uint32_t at = 0; at < count; at += kRowChunk)
    {
        const uint32_t n = std::min(kRowChunk, count - at);
        bytes.resize(size_t(n) * sizeof(T));
        if (!in.Read(bytes.data(), bytes.size()))
            return false;
        for (uint32_t i = 0; i < n; ++i)
            values.push_back(get(&bytes[size_t(i) * sizeof(T)]));
    }
    return true;
}
} // namespace

// Makes a larger copy of a row array. The first keep elements come from the old array, or get the
// fill value when the array did not exist before; the elements after them are zero until a row is
// written there. keep must not exceed the capacity or the old array's length.
template <typename T>
ResultStructure::RowArray<T> ResultStructure::Regrow(const T* old, uint32_t keep,
                                                     uint32_t capacity, T fill)
{
    RowArray<T> grown = NewZeroedArray<T>(capacity);
    if (old)
        std::copy_n(old, keep, grown.get());
    else
        std::fill_n(grown.get(), keep, fill);
    return grown;
}

ResultStructure::ResultStructure()
{
    InitSentinel();
}

ResultStructure::~ResultStructure()
{
    Clear();
}

// Makes the empty state: one row whose index id 255 and resource id cUIMax name no tree and no
// record. The score arrays are absent until Reserve or SetUseProbs creates them.
void ResultStructure::InitSentinel()
{
    m_duplicateGroups.clear();
    m_nResultMax = 1;
    m_nResult = 1;
    m_pIndexId = NewZeroedArray<uint8_t>(1);
    m_pIndexId[0] = cUChMax;
    m_pResourceId = NewZeroedArray<uint32_t>(1);
    m_pResourceId[0] = cUIMax;
    m_pK.reset();
    m_pProb.reset();
    m_pExtraKey.reset();
    m_rowMarks.clear();
    m_bMarksValid = true;
}

// Leaves no rows at all, not even the sentinel. A set that is to be used again needs InitSentinel,
// or a Load that brings its own row 0.
void ResultStructure::FreeRows()
{
    m_duplicateGroups.clear();
    m_nResult = 0;
    m_nResultMax = 0;
    m_pIndexId.reset();
    m_pResourceId.reset();
    m_pK.reset();
    m_pProb.reset();
    m_pExtraKey.reset();
    m_rowMarks.clear();
    m_bMarksValid = true;
}

// The set owns its trees, so they are deleted here and pointers to them held elsewhere become
// invalid. The search paths are not touched; Load empties them itself.
void ResultStructure::Clear()
{
    std::lock_guard lock(m_cs);
    FreeRows();
    for (Index2FileBase* tree : m_vecIndex2File)
        delete tree;
    m_vecIndex2File.clear();
    m_sizesBeside.clear();
}

size_t ResultStructure::GetDataMemoryUsage() const
{
    std::lock_guard lock(m_cs);
    // The index id takes 1 byte and the resource id 4; with K, probability and extra key a row
    // takes 21. The sum is multiplied by the capacity, not by the rows in use, because the arrays
    // are allocated at full capacity.
    size_t perRow = 1 + 4;
    if (m_pK)
        perRow += 4;
    if (m_pProb)
        perRow += 8;
    if (m_pExtraKey)
        perRow += 4;
    size_t total = perRow * m_nResultMax + m_strSearchPaths.size() * 2 +
                   m_vecIndex2File.capacity() * sizeof(Index2FileBase*);
    for (const auto& marks : m_rowMarks)
        total += marks.capacity() * 8;
    for (const Index2FileBase* tree : m_vecIndex2File)
        total += tree->GetMemoryUsage();
    return total;
}

uint32_t ResultStructure::GetResult() const
{
    std::lock_guard lock(m_cs);
    return m_nResult;
}

uint32_t ResultStructure::GetResultMax() const
{
    std::lock_guard lock(m_cs);
    return m_nResultMax;
}

bool ResultStructure::HasScores() const
{
    std::lock_guard lock(m_cs);
    return m_pK != nullptr;
}

bool ResultStructure::HasExtraKey() const
{
    std::lock_guard lock(m_cs);
    return m_pExtraKey != nullptr;
}

// Makes room for extra more rows after the current ones. The two flags take effect only when the
// arrays really grow: with enough room the method returns early and the score arrays stay as they
// are. SetUseProbs switches them without growing.
void ResultStructure::Reserve(uint32_t extra, bool useScores, bool useExtraKey)
{
    std::lock_guard lock(m_cs);
    if (useExtraKey && !useScores)
    {
        Report(u"bUseProb", __LINE__);
        useExtraKey = false;
    }
    // The sum is taken in 64 bits so that a large request cannot wrap and look as if it fitted.
    const uint64_t needed = uint64_t(m_nResult) + extra;
    if (needed <= m_nResultMax)
        return;
    // Geometric growth: a search with millions of hits reserves one row at a
    // time, and copying the arrays on every 10,000 rows would make it
    // quadratic.
    uint64_t capacity = std::max<uint64_t>(needed + kGrowSlack, uint64_t(m_nResultMax) * 3 / 2);
    // Row positions are 32-bit, so the growth is cut at cUIMax. If even the cut capacity is below
    // what is needed, nothing is changed and the caller has to find that out from the capacity.
    capacity = std::min<uint64_t>(capacity, cUIMax);
    if (capacity < needed)
    {
        Report(u"m_nResult + nReserve <= cUIMax", __LINE__);
        return;
    }
    const uint32_t cap = uint32_t(capacity);
    const uint32_t keep = m_nResult;
    m_pIndexId = Regrow<uint8_t>(m_pIndexId.get(), keep, cap, cUChMax);
    m_pResourceId = Regrow<uint32_t>(m_pResourceId.get(), keep, cap, cUIMax);
    if (useScores)
    {
        // Rows that were added before scores existed get K 1 and probability 0, the same neutral
        // keys that Add gives. With useScores false the old scores are dropped instead.
        m_pK = Regrow<uint32_t>(m_pK.get(), keep, cap, 1);
        m_pProb = Regrow<double>(m_pProb.get(), keep, cap, 0.0);
    }
    else
    {
        m_pK.reset();
        m_pProb.reset();
    }
    if (useExtraKey)
        m_pExtraKey = Regrow<uint32_t>(m_pExtraKey.get(), keep, cap, 0);
    else
        m_pExtraKey.reset();
    m_nResultMax = cap;
}

// Creates or drops the score arrays over the whole present capacity without moving any row. Arrays
// that already exist keep their values, so repeating a call with the same flags changes nothing.
void ResultStructure::SetUseProbs(bool useScores, bool useExtraKey)
{
    std::lock_guard lock(m_cs);
    if (useExtraKey && !useScores)
    {
        Report(u"bUseProb", __LINE__);
        useExtraKey = false;
    }
    const uint32_t cap = m_nResultMax;
    if (useScores)
    {
        // K is filled with 1 up to the capacity, not just for the rows in use.
        if (!m_pK)
            m_pK = Regrow<uint32_t>(nullptr, cap, cap, 1);
        if (!m_pProb)
            m_pProb = NewZeroedArray<double>(cap);
    }
    else
    {
        m_pK.reset();
        m_pProb.reset();
    }
    if (useExtraKey)
    {
        if (!m_pExtraKey)
            m_pExtraKey = NewZeroedArray<uint32_t>(cap);
    }
    else
        m_pExtraKey.reset();
}

// On true the set takes ownership, and the tree's place in the vector becomes the index id of its
// rows. On false the caller still owns the tree. A tree that is already present is refused, since
// Clear would otherwise delete it twice.
bool ResultStructure::AddIndex2File(Index2FileBase* tree)
{
    std::lock_guard lock(m_cs);
    if (!tree || FindIndex2File(tree) >= 0)
        return false;
    // Ids are bytes and 255 means none.
    if (m_vecIndex2File.size() >= cUChMax)
    {
        Report(u"m_vecIndex2File.size() < cUChMax", __LINE__);
        return false;
    }
    m_vecIndex2File.push_back(tree);
    return true;
}

Index2FileBase* ResultStructure::GetIndex2File(uint32_t indexId) const
{
    std::lock_guard lock(m_cs);
    if (indexId >= m_vecIndex2File.size())
    {
        Report(u"id < m_vecIndex2File.size()", __LINE__);
        return nullptr;
    }
    return m_vecIndex2File[indexId];
}

uint32_t ResultStructure::GetIndex2FileSize() const
{
    std::lock_guard lock(m_cs);
    return uint32_t(m_vecIndex2File.size());
}

// The scan goes on after the first match so that a tree listed twice can be reported; the first
// place is still the answer, and -1 means not found.
int32_t ResultStructure::FindIndex2File(const Index2FileBase* tree) const
{
    std::lock_guard lock(m_cs);
    int32_t found = -1;
    size_t n = 0;
    for (size_t i = 0; i < m_vecIndex2File.size(); ++i)
        if (m_vecIndex2File[i] == tree)
        {
            if (found < 0)
                found = int32_t(i);
            ++n;
        }
    if (n > 1)
        Report(u"n <= 1", __LINE__);
    return found;
}

// Passes on which score arrays exist now, because a growing Reserve drops those it is told are not
// used.
void ResultStructure::EnsureRoom()
{
    // Callers reserve first; an add without room grows the arrays rather
    // than write past them.
    if (m_nResult >= m_nResultMax)
        Reserve(1, m_pK != nullptr, m_pExtraKey != nullptr);
}

// Notes the row in a bitmap kept per tree, so HasRow needs no scan of the rows. Record 130 is bit
// 2 of word 2. While the marks are invalid nothing is noted, because RebuildMarks will read this
// row from the arrays anyway.
void ResultStructure::MarkRow(uint8_t indexId, uint32_t resourceId)
{
    if (!m_bMarksValid || indexId == cUChMax || resourceId == cUIMax)
        return;
    if (m_rowMarks.size() <= indexId)
        m_rowMarks.resize(size_t(indexId) + 1);
    auto& bits = m_rowMarks[indexId];
    const size_t word = resourceId / 64;
    // Growing by half as well as to the needed word keeps rising record numbers from resizing the
    // bitmap at each new word.
    if (bits.size() <= word)
        bits.resize(std::max(word + 1, bits.size() * 3 / 2), 0);
    bits[word] |= uint64_t(1) << (resourceId % 64);
}

// The flag has to be set before the loop, since MarkRow does nothing while it is false. Row 0 is
// left out because it names no record.
void ResultStructure::RebuildMarks()
{
    m_rowMarks.clear();
    m_bMarksValid = true;
    for (uint32_t r = 1; r < m_nResult; ++r)
        MarkRow(m_pIndexId[r], m_pResourceId[r]);
}

// Methods that drop or renumber rows only set the marks invalid; the first question afterwards
// pays for one rebuild. A tree or a word beyond the bitmap means that no such row was marked.
bool ResultStructure::HasRow(uint8_t indexId, uint32_t resourceId)
{
    std::lock_guard lock(m_cs);
    if (!m_bMarksValid)
        RebuildMarks();
    if (indexId >= m_rowMarks.size())
        return false;
    const auto& bits = m_rowMarks[indexId];
    const size_t word = resourceId / 64;
    return word < bits.size() && (bits[word] >> (resourceId % 64)) & 1;
}

void ResultStructure::Add(uint8_t indexId, uint32_t resourceId, bool hold)
{
    std::lock_guard lock(m_cs);
    if (m_pK)
        Report(u"m_pK == 0", __LINE__);
    if (m_pProb)
        Report(u"m_pProb == 0", __LINE__);
    // A row added where score arrays exist ranks with neutral keys.
    PutRow(indexId, resourceId, 1, 0.0, 0, hold);
}

void ResultStructure::AddScored(uint8_t indexId, uint32_t resourceId, uint32_t k, double prob,
                                uint32_t extra, bool hasExtra, bool hold)
{
    std::lock_guard lock(m_cs);
    if (!m_pK || !m_pProb)
        Report(u"m_pK != 0 && m_pProb != 0", __LINE__);
    PutRow(indexId, resourceId, k, prob, hasExtra ? extra : 0, hold);
}

// Writes one row at position m_nResult into the arrays that exist. With hold the row is written
// but not counted, marked or fed, so the next row put overwrites it and the position checks still
// refuse it.
void ResultStructure::PutRow(uint8_t indexId, uint32_t resourceId, uint32_t k, double prob,
                             uint32_t extra, bool hold)
{
    EnsureRoom();
    // Reserve may have refused at the 32-bit limit; the row is then dropped rather than written
    // past the arrays.
    if (m_nResult >= m_nResultMax)
        return;
    m_pIndexId[m_nResult] = indexId;
    m_pResourceId[m_nResult] = resourceId;
    if (m_pK)
        m_pK[m_nResult] = k;
    if (m_pProb)
        m_pProb[m_nResult] = prob;
    if (m_pExtraKey)
        m_pExtraKey[m_nResult] = extra;
    if (!hold)
    {
        // The mark and the feed come before the count goes up, while m_nResult is still the
        // position of the new row.
        MarkRow(indexId, resourceId);
        NoteFound(m_nResult);
        ++m_nResult;
    }
}

// Copies a new row into the feed, if there is one, with its names, scores and TimeSize words. The
// taker then needs neither the trees nor the arrays, which may be renumbered or sorted later. A
// row without a tree is not fed.
void ResultStructure::NoteFound(uint32_t position)
{
    if (!m_pFoundFeed)
        return;
    FoundRow row;
    const uint8_t id = m_pIndexId[position];
    Index2FileBase* tree = id < m_vecIndex2File.size() ? m_vecIndex2File[id] : nullptr;
    if (!tree)
        return;
    const uint32_t record = m_pResourceId[position];
    std::vector<const WChar*> names;
    // The names arrive with the row's own name first, so they are walked backwards to begin at the
    // start path. If the path cannot be read, the row is still put, with no names.
    if (tree->GetPathNames(record, names))
        for (size_t i = names.size(); i-- > 0;)
            row.names.emplace_back(names[i] ? names[i] : u"");
    row.scored = m_pK && m_pProb;
    row.hasExtra = m_pExtraKey != nullptr;
    if (row.scored)
    {
        row.k = m_pK[position];
        row.prob = m_pProb[position];
    }
    if (row.hasExtra)
        row.extra = m_pExtraKey[position];
    const Index2FileBase::Block block = tree->GetBlock(kBlockTimeSize);
    // The words are copied only when the block is long enough for all of them, so the loop cannot
    // run into words of another block.
    if (block.m_nStart != cUIMax && block.m_nLen >= TimeSizeWord::Count)
    {
        row.hasTimeSize = true;
        for (uint32_t k = 0; k < TimeSizeWord::Count; ++k)
            row.timeSize[k] = tree->GetWord(record, uint8_t(block.m_nStart + k));
    }
    m_pFoundFeed->Put(std::move(row));
}

// Rows already in the set are not sent to a new feed, only those added from now on. A null pointer
// turns feeding off.
void ResultStructure::SetFoundFeed(std::shared_ptr<FoundFeed> feed)
{
    std::lock_guard lock(m_cs);
    m_pFoundFeed = std::move(feed);
}

// Adds many rows of one tree, which must already belong to the set. A null score array gives those
// rows 0, including K, where a single Add gives K 1. Scores passed for arrays that do not exist
// are ignored.
void ResultStructure::AddBlock(uint32_t count, const uint32_t* resourceIds, const uint32_t* k,
                               const double* probs, const uint32_t* extra, Index2FileBase* tree)
{
    std::lock_guard lock(m_cs);
    if (count == 0 || !resourceIds)
        return;
    const int32_t id = FindIndex2File(tree);
    if (id < 0)
    {
        Report(u"nIndex2FileId != (size_t)-1", __LINE__);
        return;
    }
    if (id >= cUChMax)
    {
        Report(u"nIndex2FileId == (GUChar)nIndex2FileId", __LINE__);
        return;
    }
    // Callers are expected to have reserved; a missing reservation is reported and then made up
    // for. If there is still no room, the whole block is left out, not just its tail.
    if (uint64_t(m_nResult) + count > m_nResultMax)
    {
        Report(u"k <= m_nResultMax", __LINE__);
        Reserve(count, m_pK != nullptr, m_pExtraKey != nullptr);
        if (uint64_t(m_nResult) + count > m_nResultMax)
            return;
    }
    const uint32_t at = m_nResult;
    std::fill_n(m_pIndexId.get() + at, count, uint8_t(id));
    std::copy_n(resourceIds, count, m_pResourceId.get() + at);
    if (m_pK)
    {
        if (k)
            std::copy_n(k, count, m_pK.get() + at);
        else
            std::fill_n(m_pK.get() + at, count, 0u);
    }
    if (m_pProb)
    {
        if (probs)
            std::copy_n(probs, count, m_pProb.get() + at);
        else
            std::fill_n(m_pProb.get() + at, count, 0.0);
    }
    if (m_pExtraKey)
    {
        if (extra)
            std::copy_n(extra, count, m_pExtraKey.get() + at);
        else
            std::fill_n(m_pExtraKey.get() + at, count, 0u);
    }
    // NoteFound reads the arrays directly and not through the checked getters, so it can run
    // before m_nResult covers the new rows.
    for (uint32_t i = 0; i < count; ++i)
    {
        MarkRow(uint8_t(id), resourceIds[i]);
        NoteFound(at + i);
    }
    m_nResult += count;
}

// Sorts the rows from first on by resource id, then lets their tree compact its records and takes
// over the new numbers. Which tree is compacted is read from the row at first after the sort. The
// answer is the unchanged row count.
uint32_t ResultStructure::PackResults(uint32_t first)
{
    std::lock_guard lock(m_cs);
    if (first >= m_nResult)
        return m_nResult;
    SortRange(first, m_nResult - first);
    if (first == 0)
        return m_nResult;
    const uint8_t id = m_pIndexId[first];
    if (id == cUChMax || id >= m_vecIndex2File.size())
        return m_nResult;
    // Only the rows of this tree are renumbered, wherever they are: rows of
    // other trees between them keep their ids.
    std::vector<uint32_t> rows;
    std::vector<uint32_t> ids;
    for (uint32_t r = 1; r < m_nResult; ++r)
        if (m_pIndexId[r] == id)
        {
            // Each record number is collected beside its row. CompactNamed changes the numbers in
            // place, so ids[i] afterwards holds the new record of rows[i].
            rows.push_back(r);
            ids.push_back(m_pResourceId[r]);
        }
    m_vecIndex2File[id]->CompactNamed(ids.data(), uint32_t(ids.size()));
    bool renumbered = false;
    for (size_t i = 0; i < rows.size(); ++i)
        if (m_pResourceId[rows[i]] != ids[i])
        {
            m_pResourceId[rows[i]] = ids[i];
            renumbered = true;
        }
    if (renumbered)
        m_bMarksValid = false;
    return m_nResult;
}

// newIds[i] is the new number of record first + i: with first 100, a row on record 103 takes
// newIds[3]. Rows below first, past the end of the table or of another tree keep their numbers.
void ResultStructure::RenumberRecords(uint8_t indexId, uint32_t first,
                                      const std::vector<uint32_t>& newIds)
{
    std::lock_guard lock(m_cs);
    bool renumbered = false;
    for (uint32_t r = 1; r < m_nResult; ++r)
    {
        if (m_pIndexId[r] != indexId || m_pResourceId[r] < first)
            continue;
        const uint32_t old = m_pResourceId[r] - first;
        if (old >= newIds.size())
            continue;
        // The comparison must come before the assignment, which overwrites the old number. A pass
        // that changes nothing leaves the marks valid.
        renumbered = renumbered || m_pResourceId[r] != newIds[old];
        m_pResourceId[r] = newIds[old];
    }
    if (renumbered)
        m_bMarksValid = false;
}

// Position 0 passes as long as the sentinel exists; methods that treat it specially have to test
// for it themselves.
bool ResultStructure::ValidPosition(uint32_t position) const
{
    if (position < m_nResult)
        return true;
    Report(u"nIndex < m_nResult", __LINE__);
    return false;
}

// A row without a tree, such as the sentinel, gives null silently, while an index id that points
// past the trees is reported with the caller's text. Callers must test for null in both cases.
Index2FileBase* ResultStructure::TreeOfRow(uint32_t position, const WChar* report) const
{
    if (!ValidPosition(position))
        return nullptr;
    const uint8_t id = m_pIndexId[position];
    if (id == cUChMax)
        return nullptr;
    if (id >= m_vecIndex2File.size())
    {
        Report(report, __LINE__);
        return nullptr;
    }
    return m_vecIndex2File[id];
}

// The variant for callers that need a real row: asking for the sentinel or another row without a
// tree is reported too. The position is tested again because TreeOfRow has already reported one
// out of range.
Index2FileBase* ResultStructure::TreeOfRowOrReport(uint32_t position) const
{
    Index2FileBase* tree = TreeOfRow(position, u"nIndexId < cUChMax");
    if (!tree && position < m_nResult && m_pIndexId[position] == cUChMax)
        Report(u"nIndexId < cUChMax", __LINE__);
    return tree;
}

uint8_t ResultStructure::GetIndexId(uint32_t position) const
{
    std::lock_guard lock(m_cs);
    if (!m_pIndexId)
    {
        Report(u"m_pIndexId != 0", __LINE__);
        return cUChMax;
    }
    return ValidPosition(position) ? m_pIndexId[position] : cUChMax;
}

uint32_t ResultStructure::GetResourceId(uint32_t position) const
{
    std::lock_guard lock(m_cs);
    return ValidPosition(position) ? m_pResourceId[position] : cUIMax;
}

uint32_t ResultStructure::GetK(uint32_t position) const
{
    std::lock_guard lock(m_cs);
    // The array is tested first, so an unscored set answers 0 for any position without a report.
    // GetProb and GetExtraKey do the same.
    return m_pK && ValidPosition(position) ? m_pK[position] : 0;
}

double ResultStructure::GetProb(uint32_t position) const
{
    std::lock_guard lock(m_cs);
    return m_pProb && ValidPosition(position) ? m_pProb[position] : 0.0;
}

uint32_t ResultStructure::GetExtraKey(uint32_t position) const
{
    std::lock_guard lock(m_cs);
    return m_pExtraKey && ValidPosition(position) ? m_pExtraKey[position] : 0;
}

void ResultStructure::GetResourcePath(WString& path, uint32_t position)
{
    std::lock_guard lock(m_cs);
    path.clear();
    // Row 0 is asked for by the searches in earlier results: it has no tree
    // and gives an empty path without a report.
    if (Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()"))
        path = tree->GetResourcePath(m_pResourceId[position]);
}

const WChar* ResultStructure::GetResourceName(uint32_t position)
{
    std::lock_guard lock(m_cs);
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return nullptr;
    return tree->GetResourceName(m_pResourceId[position]);
}

void ResultStructure::SetResourceName(uint32_t position, const WString& name)
{
    std::lock_guard lock(m_cs);
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return;
    tree->SetResourceName(m_pResourceId[position], name);
}

bool ResultStructure::GetPathNames(uint32_t position, std::vector<const WChar*>& names)
{
    std::lock_guard lock(m_cs);
    names.clear();
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return false;
    return tree->GetPathNames(m_pResourceId[position], names);
}

void ResultStructure::GetIndexName(WString& name, uint32_t position)
{
    std::lock_guard lock(m_cs);
    name.clear();
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return;
    name = tree->GetSourcePath();
}

// Answers where a named block lies in the tree's record words, from the cache when it is on. Trees
// whose id is not below m_nBlockCache are asked directly, which covers them all while the cache is
// off and the count is 0. A block once found stays cached until the cache is cleared or enabled
// anew.
Index2FileBase::Block ResultStructure::FindBlock(uint8_t indexId, CachedBlock which,
                                                 const WChar* name)
{
    std::lock_guard lock(m_cs);
    if (indexId >= m_vecIndex2File.size())
        return Index2FileBase::Block();
    if (indexId >= m_nBlockCache)
        return m_vecIndex2File[indexId]->GetBlock(name);
    Index2FileBase::Block& cached = m_blockCache[which][indexId];
    // An absent block is looked up again on every call: a processor may
    // still add it while the view reads.
    if (cached.m_nStart == cUIMax)
        cached = m_vecIndex2File[indexId]->GetBlock(name);
    return cached;
}

Index2FileBase::Block ResultStructure::FindMD5SumBlock(uint8_t indexId)
{
    return FindBlock(indexId, CacheMD5, kBlockMD5Sum);
}

Index2FileBase::Block ResultStructure::FindCRC32Block(uint8_t indexId)
{
    return FindBlock(indexId, CacheCRC32, kBlockCRC32);
}

Index2FileBase::Block ResultStructure::FindTimeSizeBlock(uint8_t indexId)
{
    return FindBlock(indexId, CacheTimeSize, kBlockTimeSize);
}

// Gives each kind of block fresh entries, so a second call forgets everything cached before. The
// count is set last, once all the arrays it describes exist.
void ResultStructure::EnableBlockCache()
{
    std::lock_guard lock(m_cs);
    for (auto& cache : m_blockCache)
        cache.reset(new Index2FileBase::Block[kBlockCacheSize]);
    m_nBlockCache = kBlockCacheSize;
}

void ResultStructure::ClearBlockCache()
{
    std::lock_guard lock(m_cs);
    for (auto& cache : m_blockCache)
        cache.reset();
    m_nBlockCache = 0;
}

// 0 stands for a missing tree or block as well as for a stored 0; GetSizeSet is the way to tell an
// unknown size from an empty file.
uint32_t ResultStructure::ReadTimeSizeWord(uint32_t position, uint32_t word)
{
    Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()");
    if (!tree)
        return 0;
    const Index2FileBase::Block block = FindTimeSizeBlock(m_pIndexId[position]);
    if (block.m_nStart == cUIMax)
        return 0;
    return tree->GetWord(m_pResourceId[position], WordAt(block, word));
}

// A value for a tree without the TimeSize block is dropped silently. SetSize checks for that case
// first and keeps the size elsewhere.
void ResultStructure::WriteTimeSizeWord(uint32_t position, uint32_t word, uint32_t value)
{
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return;
    const Index2FileBase::Block block = FindTimeSizeBlock(m_pIndexId[position]);
    if (block.m_nStart == cUIMax)
        return;
    tree->SetWord(m_pResourceId[position], value, WordAt(block, word));
}

uint64_t ResultStructure::GetSize(uint32_t position)
{
    std::lock_guard lock(m_cs);
    if (position == 0)
    {
        // The sentinel row stands for the whole search: the root of the
        // first tree.
        if (m_vecIndex2File.empty())
            return 0;
        const Index2FileBase::Block block = FindTimeSizeBlock(0);
        if (block.m_nStart == cUIMax)
            return 0;
        Index2FileBase* tree = m_vecIndex2File[0];
        return uint64_t(tree->GetWord(0, WordAt(block, TimeSizeWord::SizeHigh))) << 32 |
               tree->GetWord(0, WordAt(block, TimeSizeWord::SizeLow));
    }
    uint64_t size = 0;
    GetSizeSet(position, size);
    return size;
}

// True means that the size is known, so true with size 0 is an empty item and false is no
// information. The size comes from the record's two words or, for a tree without that block, from
// the map that SetSize fills.
bool ResultStructure::GetSizeSet(uint32_t position, uint64_t& size)
{
    std::lock_guard lock(m_cs);
    size = 0;
    Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()");
    if (!tree)
        return false;
    const Index2FileBase::Block block = FindTimeSizeBlock(m_pIndexId[position]);
    if (block.m_nStart == cUIMax)
    {
        // The key holds the index id in the upper half and the record in the lower: tree 2, record
        // 7 gives 8589934599. SetSize builds it in the same way, so the two must change together.
        const auto it = m_sizesBeside.find(uint64_t(m_pIndexId[position]) << 32 | m_pResourceId[position]);
        if (it == m_sizesBeside.end())
            return false;
        size = it->second;
        return true;
    }
    size = uint64_t(tree->GetWord(m_pResourceId[position], WordAt(block, TimeSizeWord::SizeHigh))) << 32 |
           tree->GetWord(m_pResourceId[position], WordAt(block, TimeSizeWord::SizeLow));
    return true;
}

void ResultStructure::SetSize(uint32_t position, uint64_t size)
{
    std::lock_guard lock(m_cs);
    Index2FileBase* tree = TreeOfRowOrReport(position);
    if (!tree)
        return;
    if (FindTimeSizeBlock(m_pIndexId[position]).m_nStart == cUIMax)
    {
        m_sizesBeside[uint64_t(m_pIndexId[position]) << 32 | m_pResourceId[position]] = size;
        return;
    }
    // The two halves are written under one lock, so a reader using the locked getters cannot see a
    // new low half with an old high half.
    WriteTimeSizeWord(position, TimeSizeWord::SizeLow, uint32_t(size));
    WriteTimeSizeWord(position, TimeSizeWord::SizeHigh, uint32_t(size >> 32));
}

uint32_t ResultStructure::GetAttributes(uint32_t position)
{
    std::lock_guard lock(m_cs);
    return ReadTimeSizeWord(position, TimeSizeWord::Attributes);
}

void ResultStructure::SetAttributes(uint32_t position, uint32_t attributes)
{
    std::lock_guard lock(m_cs);
    WriteTimeSizeWord(position, TimeSizeWord::Attributes, attributes);
}

// Relies on each time's high word directly following its low word in the TimeSize block; low is
// the index of the first of the two. WriteTime depends on the same order.
FILETIME ResultStructure::ReadTime(uint32_t position, uint32_t low)
{
    std::lock_guard lock(m_cs);
    return FILETIME{ReadTimeSizeWord(position, low), ReadTimeSizeWord(position, low + 1)};
}

void ResultStructure::WriteTime(uint32_t position, uint32_t low, const FILETIME& time)
{
    std::lock_guard lock(m_cs);
    WriteTimeSizeWord(position, low, time.dwLowDateTime);
    WriteTimeSizeWord(position, low + 1, time.dwHighDateTime);
}

uint32_t ResultStructure::GetCRC32(uint32_t position)
{
    std::lock_guard lock(m_cs);
    Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()");
    if (!tree)
        return 0;
    const Index2FileBase::Block block = FindCRC32Block(m_pIndexId[position]);
    if (block.m_nStart == cUIMax)
        return 0;
    return tree->GetWord(m_pResourceId[position], WordAt(block, 0));
}

void ResultStructure::GetCRC32Text(WString& text, uint32_t position)
{
    BlockText(text, position, CacheCRC32);
}

// The block keeps the digest with its words reversed: word 3 fills bytes 0 to 3 and word 0 fills
// bytes 12 to 15, each in little-endian order. Without a block the digest stays all zero, while a
// stored "no digest" mark comes through as it is, unlike in GetMD5Text.
void ResultStructure::GetMD5(uint8_t digest[16], uint32_t position)
{
    std::lock_guard lock(m_cs);
    std::memset(digest, 0, 16);
    Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()");
    if (!tree)
        return;
    const Index2FileBase::Block block = FindMD5SumBlock(m_pIndexId[position]);
    if (block.m_nStart == cUIMax)
        return;
    for (uint32_t j = 0; j < kMD5SumWords; ++j)
        StoreLE32(digest + 4 * j,
                  tree->GetWord(m_pResourceId[position], WordAt(block, kMD5SumWords - 1 - j)));
}

void ResultStructure::GetMD5Text(WString& text, uint32_t position)
{
    BlockText(text, position, CacheMD5);
}

// Joins the words in block order as eight digits each, so an MD5 block gives 32 digits. Only a
// block of MD5 length is checked for the mark, so a one-word checksum of ffffffff is still shown.
void ResultStructure::BlockText(WString& text, uint32_t position, CachedBlock which)
{
    std::lock_guard lock(m_cs);
    text.clear();
    Index2FileBase* tree = TreeOfRow(position, u"m_pIndexId[ nIndex ] < GetIndex2FileSize()");
    if (!tree)
        return;
    const uint8_t id = m_pIndexId[position];
    const Index2FileBase::Block block =
        which == CacheCRC32 ? FindCRC32Block(id) : FindMD5SumBlock(id);
    if (block.m_nStart == cUIMax)
        return;
    WString words;
    for (uint32_t k = 0; k < block.m_nLen; ++k)
        AppendHexWord(words, tree->GetWord(m_pResourceId[position], WordAt(block, k)));
    // The "no digest" mark of an MD5 block (content not read whole) shows
    // as no digest at all.
    if (block.m_nLen != kMD5SumWords || words != WString(8 * kMD5SumWords, u'f'))
        text = words;
}

// Orders part of the rows by resource id and then by the scores present. The count is cut to the
// rows that exist. Sorting changes no row's ids, only its place, so the marks stay valid.
void ResultStructure::SortRange(uint32_t first, uint32_t count)
{
    std::lock_guard lock(m_cs);
    // Starting at 0 would sort the sentinel in among the hits.
    if (first == 0)
    {
        Report(u"nCompact > 0", __LINE__);
        return;
    }
    if (m_nResult == 0)
    {
        Report(u"m_nResult > 0", __LINE__);
        return;
    }
    if (first >= m_nResult)
        return;
    count = std::min(count, m_nResult - first);
    uint32_t* ids = m_pResourceId.get() + first;
    uint8_t* idx = m_pIndexId.get() + first;
    // An extra key without scores, or K without probabilities, is refused before anything moves,
    // so no ordering starts on an incomplete set of keys.
    if (m_pExtraKey && !(m_pK && m_pProb))
    {
        Report(u"m_pK != 0 && m_pProb != 0", __LINE__);
        return;
    }
    if (m_pK && !m_pProb)
    {
        Report(u"m_pProb != 0", __LINE__);
        return;
    }
    if (m_pExtraKey)
        SortRangeWithExtraKey(ids, m_pExtraKey.get() + first, m_pK.get() + first,
                              m_pProb.get() + first, idx, count);
    else if (m_pK)
        SortRangeWithScores(ids, m_pK.get() + first, m_pProb.get() + first, idx, count);
    else
        SortRangeIds(ids, idx, count);
}

void ResultStructure::SortByRank()
{
    std::lock_guard lock(m_cs);
    if (m_nResult == 0)
    {
        Report(u"m_nResult > 0", __LINE__);
        return;
    }
    // Row 0 stays out of the sort; with only the sentinel present n is 0 and nothing is moved.
    const size_t n = m_nResult - 1;
    if (!m_pK && !m_pProb)
    {
        // A search whose text has no symbols to score (or one in the
        // expression modes) adds unscored rows: they keep the order of the
        // records.
        SortRangeIds(m_pResourceId.get() + 1, m_pIndexId.get() + 1, n);
        return;
    }
    if (!m_pK)
    {
        Report(u"m_pK != 0", __LINE__);
        return;
    }
    if (!m_pProb)
    {
        Report(u"m_pProb != 0", __LINE__);
        return;
    }
    if (m_pExtraKey)
        SortRankWithExtraKey(m_pExtraKey.get() + 1, m_pK.get() + 1, m_pProb.get() + 1,
                             m_pResourceId.get() + 1, m_pIndexId.get() + 1, n);
    else
        SortParallelKeys(m_pK.get() + 1, m_pProb.get() + 1, m_pResourceId.get() + 1,
                         m_pIndexId.get() + 1, n);
}

// Copies a row over another in every array that exists. The source keeps its old values, so the
// callers that close gaps lower m_nResult afterwards to cut off the leftovers.
void ResultStructure::MoveRow(uint32_t from, uint32_t to)
{
    if (from == to)
        return;
    m_pIndexId[to] = m_pIndexId[from];
    m_pResourceId[to] = m_pResourceId[from];
    if (m_pK)
        m_pK[to] = m_pK[from];
    if (m_pProb)
        m_pProb[to] = m_pProb[from];
    if (m_pExtraKey)
        m_pExtraKey[to] = m_pExtraKey[from];
}

// Finds the group by the row's digest and not by its position, so the numbers still hold after the
// rows are sorted in another way. 0 means no group, which is also the answer when the last
// grouping was not by MD5.
uint32_t ResultStructure::GetDuplicateGroup(uint32_t position)
{
    std::lock_guard lock(m_cs);
    if (m_duplicateGroups.empty() || position == 0 || position >= m_nResult)
        return 0;
    const uint8_t id = m_pIndexId[position];
    if (id >= m_vecIndex2File.size())
        return 0;
    Index2FileBase* tree = m_vecIndex2File[id];
    const Index2FileBase::Block block = tree->GetBlock(kBlockMD5Sum);
    if (block.m_nStart == cUIMax)
        return 0;
    uint32_t w[kMD5SumWords];
    for (uint32_t k = 0; k < kMD5SumWords; ++k)
        w[k] = tree->GetWord(m_pResourceId[position], WordAt(block, k));
    const auto it = m_duplicateGroups.find(
        {uint64_t(w[1]) << 32 | w[0], uint64_t(w[3]) << 32 | w[2]});
    return it == m_duplicateGroups.end() ? 0 : it->second;
}

bool ResultStructure::HasDuplicateGroups() const
{
    std::lock_guard lock(m_cs);
    return !m_duplicateGroups.empty();
}

void ResultStructure::KeepMD5Groups(uint32_t minimum)
{
    KeepDuplicateGroups(DuplicateKey::MD5, minimum);
}

// Fills a[i] and b[i] from row i + 1, so both vectors need m_nResult - 1 elements. Words 1 and 0
// form a, words 3 and 2 form b, with the first named in the upper half; GetDuplicateGroup has to
// build its lookup key in the same way.
void ResultStructure::CollectMD5Keys(std::vector<uint64_t>& a, std::vector<uint64_t>& b)
{
    const uint32_t n = m_nResult - 1;
    bool missing = false;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t row = i + 1;
        const uint8_t id = m_pIndexId[row];
        // A row without a digest (content not read whole, an item without
        // content, no block at all) carries the "no digest" mark: it sorts
        // last and never joins a group.
        uint32_t w[kMD5SumWords] = {cMD5NoDigestWord, cMD5NoDigestWord, cMD5NoDigestWord,
                                    cMD5NoDigestWord};
        if (id < m_vecIndex2File.size())
        {
            Index2FileBase* tree = m_vecIndex2File[id];
            const Index2FileBase::Block block = tree->GetBlock(kBlockMD5Sum);
            if (block.m_nStart == cUIMax)
                missing = true;
            else
                for (uint32_t k = 0; k < kMD5SumWords; ++k)
                    w[k] = tree->GetWord(m_pResourceId[row], WordAt(block, k));
        }
        a[i] = uint64_t(w[1]) << 32 | w[0];
        b[i] = uint64_t(w[3]) << 32 | w[2];
    }
    // Trees without an MD5 block are reported once for the whole pass, not once per row.
    if (missing)
        Report(u"cUIMax != pi.m_nStart", __LINE__);
}

// Sorts the rows by their key pair so that equal ones become neighbours, then keeps only runs of
// at least minimum rows. With keys A A B C C C and minimum 2, both A rows and the three C rows
// remain as rows 1 to 5, firstRows receives 1 and 3, and m_nResult becomes 6.
void ResultStructure::KeepEqualRuns(std::vector<uint64_t>& a, std::vector<uint64_t>& b,
                                    uint32_t minimum, std::vector<uint32_t>* firstRows)
{
    const uint32_t n = m_nResult - 1;
    SortDigests(a.data(), b.data(), m_pResourceId.get() + 1, m_pIndexId.get() + 1, n);
    if (minimum <= 1)
    {
        // With a minimum of 1 or less every row stays, including those without a key. The rows are
        // only sorted, and the start of each run is noted when asked for.
        for (uint32_t i = 0; firstRows && i < n; ++i)
            if (i == 0 || a[i] != a[i - 1] || b[i] != b[i - 1])
                firstRows->push_back(i + 1);
        return;
    }
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n;)
    {
        uint32_t j = i + 1;
        while (j < n && a[j] == a[i] && b[j] == b[i])
            ++j;
        if (j - i >= minimum && !(a[i] == kNoGroupKey && b[i] == kNoGroupKey))
        {
            if (firstRows)
                firstRows->push_back(1 + kept);
            // kept never runs ahead of i, so a row is written only onto itself or onto one already
            // dealt with. a and b are not moved along and no longer match the rows afterwards.
            for (uint32_t r = i; r < j; ++r)
                MoveRow(r + 1, 1 + kept++);
        }
        i = j;
    }
    m_nResult = 1 + kept;
    m_bMarksValid = false;
}

// Reduces the set to rows that share a key with enough others. Groups from an earlier call are
// cleared first, and only an MD5 run with a minimum above 1 stores new ones for GetDuplicateGroup.
void ResultStructure::KeepDuplicateGroups(DuplicateKey key, uint32_t minimum,
                                          std::vector<uint32_t>* firstRows)
{
    std::lock_guard lock(m_cs);
    if (firstRows)
        firstRows->clear();
    m_duplicateGroups.clear();
    if (m_nResult <= 1)
        return;
    const uint32_t n = m_nResult - 1;
    // Every row starts with the key that belongs to no group, so a row skipped in the loop below
    // is dropped as soon as a minimum above 1 is asked for.
    std::vector<uint64_t> a(n, kNoGroupKey), b(n, kNoGroupKey);
    if (key == DuplicateKey::MD5)
    {
        CollectMD5Keys(a, b);
        KeepEqualRuns(a, b, minimum, firstRows);
        if (minimum <= 1)
            return;
        // The rows kept are in digest order, each group's rows together.
        std::vector<uint64_t> keptA(m_nResult - 1), keptB(m_nResult - 1);
        // The keys are read anew because KeepEqualRuns has moved the rows without moving a and b
        // along.
        CollectMD5Keys(keptA, keptB);
        // emplace leaves an existing entry alone, so a digest gets its number at its first row:
        // digests D D E give group 1 for D and 2 for E.
        for (uint32_t i = 0; i + 1 < m_nResult; ++i)
            m_duplicateGroups.emplace(std::pair{keptA[i], keptB[i]},
                                      uint32_t(m_duplicateGroups.size() + 1));
        return;
    }
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t row = i + 1;
        const uint8_t id = m_pIndexId[row];
        if (id >= m_vecIndex2File.size())
            continue;
        Index2FileBase* tree = m_vecIndex2File[id];
        const uint32_t record = m_pResourceId[row];
        const Index2FileBase::Block times = tree->GetBlock(kBlockTimeSize);
        uint64_t size = 0;
        bool sized = false;
        // Without the block the size stays unknown: the Size and TimeSize keys then form no group,
        // while CRC32 can still compare checksums alone.
        if (times.m_nStart != cUIMax)
        {
            // Folders, links and devices have no content to compare; no
            // attributes at all means the walk had no find data.
            const uint32_t attributes =
                tree->GetWord(record, WordAt(times, TimeSizeWord::Attributes));
            if (attributes == 0 ||
                (attributes &
                 (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)))
                continue;
            size = uint64_t(tree->GetWord(record, WordAt(times, TimeSizeWord::SizeHigh))) << 32 |
                   tree->GetWord(record, WordAt(times, TimeSizeWord::SizeLow));
            sized = true;
        }
        switch (key)
        {
        case DuplicateKey::Size:
            // The size fills both halves, so the groups end up in ascending order of size.
            if (sized)
                a[i] = b[i] = size;
            break;
        case DuplicateKey::TimeSize:
            if (sized)
            {
                // The write time is the first key and the size the second: two rows match only
                // when both agree, and the groups come out by time.
                a[i] = uint64_t(tree->GetWord(record, WordAt(times, TimeSizeWord::LastWriteHigh)))
                           << 32 |
                       tree->GetWord(record, WordAt(times, TimeSizeWord::LastWriteLow));
                b[i] = size;
            }
            break;
        case DuplicateKey::CRC32:
        {
            const Index2FileBase::Block crc = tree->GetBlock(kBlockCRC32);
            if (crc.m_nStart == cUIMax)
                break;
            // 0 is also what a file not read whole gets: with a size to tell
            // them apart, only an empty file's 0 is a checksum.
            const uint32_t value = tree->GetWord(record, WordAt(crc, 0));
            if (value == 0 && (!sized || size != 0))
                break;
            // Pairing the checksum with the size keeps files of different lengths apart even when
            // their checksums are equal.
            a[i] = sized ? size : 0;
            b[i] = value;
            break;
        }
        case DuplicateKey::MD5:
            // MD5 has returned before this loop; the case only completes the switch.
            break;
        }
    }
    KeepEqualRuns(a, b, minimum, firstRows);
}

// Orders folders first, then files, then stream items, each by name. Kinds and name pointers are
// collected into arrays of their own, whose element i belongs to row i + 1, and are sorted
// together with the row ids. The score arrays are not passed to the sort and stay where they are.
void ResultStructure::SortByKindAndName()
{
    std::lock_guard lock(m_cs);
    if (m_nResult <= 1)
        return;
    const uint32_t n = m_nResult - 1;
    std::vector<uint8_t> kind(n);
    std::vector<const WChar*> names(n);
    // Rows of a tree without stored attributes need one disk query each, so larger sets go without
    // and such rows count as files.
    const bool askDisk = n < 10000;
    for (uint32_t i = 0; i < n; ++i)
    {
        const uint32_t row = i + 1;
        const uint8_t id = m_pIndexId[row];
        uint32_t attributes = 0;
        const WChar* name = nullptr;
        if (id < m_vecIndex2File.size())
        {
            Index2FileBase* tree = m_vecIndex2File[id];
            const uint32_t record = m_pResourceId[row];
            name = tree->GetResourceName(record);
            const Index2FileBase::Block block = tree->GetBlock(kBlockTimeSize);
            if (block.m_nStart != cUIMax)
                attributes = tree->GetWord(record, WordAt(block, TimeSizeWord::Attributes));
            else if (askDisk)
            {
                WString path = tree->GetResourcePath(record);
                // A record whose path is only ".." stands for the searched folder, so the disk is
                // asked about the search path instead, without its trailing separators.
                if (path == u"..")
                {
                    path = m_strSearchPaths;
                    RemoveTrailingSeparators(path);
                }
                WIN32_FIND_DATAW data;
                // When the query fails the attributes stay 0, and the row is sorted as a file.
                if (GetFindData(path, data))
                    attributes = data.dwFileAttributes;
            }
        }
        // The stream bit is tested first, so an item that carries both bits is placed among the
        // streams and not among the folders.
        kind[i] = (attributes & FILE_ATTRIBUTE_STREAM_ITEM) ? 2
                  : (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0
                                                            : 1;
        names[i] = name;
    }
    SortKindAndName(kind.data(), names.data(), m_pResourceId.get() + 1, m_pIndexId.get() + 1, n);
}

// Lets each tree compact its records and then translates the rows through the map from old to new
// numbers. The map has one entry for each record the tree has room for, preset to cUIMax, so a row
// whose record got no new number keeps its tree but names no record.
void ResultStructure::RemapResourceIds()
{
    std::lock_guard lock(m_cs);
    for (size_t id = 0; id < m_vecIndex2File.size(); ++id)
    {
        Index2FileBase* tree = m_vecIndex2File[id];
        const uint32_t capacity = tree->GetCapacity();
        if (capacity == 0)
            continue;
        std::vector<uint32_t> map(capacity, cUIMax);
        tree->Compact(map.data());
        for (uint32_t r = 1; r < m_nResult; ++r)
            if (m_pIndexId[r] == id)
            {
                const uint32_t old = m_pResourceId[r];
                m_pResourceId[r] = old < capacity ? map[old] : cUIMax;
            }
    }
    // Rows that name a tree the set does not hold were skipped above; they are reported here and
    // left as they are.
    for (uint32_t r = 1; r < m_nResult; ++r)
        if (m_pIndexId[r] != cUChMax && m_pIndexId[r] >= m_vecIndex2File.size())
            Report(u"m_pIndexId[ j ] == cUChMax || m_pIndexId[ j ] < m_vecIndex2File.size()",
                   __LINE__);
    m_bMarksValid = false;
}

// Keeps the rows that the filter matches, in their present order. It is shown find data rebuilt
// from the tree, so the disk is not asked. No filter means that everything stays.
bool ResultStructure::ApplyFileFilter(const ResourceFilterI* filter)
{
    if (!filter)
        return true;
    std::lock_guard lock(m_cs);
    uint32_t kept = 0;
    for (uint32_t row = 1; row < m_nResult; ++row)
    {
        WIN32_FIND_DATAW data;
        const uint8_t id = m_pIndexId[row];
        if (id < m_vecIndex2File.size())
        {
            Index2FileBase* tree = m_vecIndex2File[id];
            const uint32_t record = m_pResourceId[row];
            if (const WChar* name = tree->GetResourceName(record))
            {
                // A root keeps its whole start path as its name, which may be
                // longer than the field: the name is cut, and always ends.
                size_t len = 0;
                while (name[len] && len < MAX_PATH - 1)
                    ++len;
                std::copy_n(name, len, data.cFileName);
                data.cFileName[len] = 0;
            }
            const Index2FileBase::Block block = tree->GetBlock(kBlockTimeSize);
            if (block.m_nStart != cUIMax)
            {
                using namespace TimeSizeWord;
                auto word = [&](uint32_t k) { return tree->GetWord(record, WordAt(block, k)); };
                data.dwFileAttributes = word(Attributes);
                data.ftCreationTime = FILETIME{word(CreationLow), word(CreationHigh)};
                data.ftLastAccessTime = FILETIME{word(LastAccessLow), word(LastAccessHigh)};
                data.ftLastWriteTime = FILETIME{word(LastWriteLow), word(LastWriteHigh)};
                data.nFileSizeHigh = word(SizeHigh);
                data.nFileSizeLow = word(SizeLow);
            }
        }
        // kept + 1 is at most row, so moving a match down overwrites only rows that were already
        // judged.
        if (filter->Match(data))
            MoveRow(row, 1 + kept++);
    }
    // The count is the sentinel plus the rows kept. The marks still name the rows filtered out, so
    // they have to be rebuilt.
    m_nResult = 1 + kept;
    m_bMarksValid = false;
    return true;
}

// Writes the row count, the two flags, the id arrays, the score arrays present, the trees and the
// search paths. Load reads in exactly this order, so both must change together. After the first
// failure ok stays false and nothing more is written.
bool ResultStructure::Save(ByteOutStream& out)
{
    std::lock_guard lock(m_cs);
    if (m_pK && !m_pProb)
        Report(u"m_pProb != 0", __LINE__);
    const bool hasScores = m_pK && m_pProb;
    const bool hasExtra = m_pExtraKey != nullptr;
    if (hasExtra && !hasScores)
        Report(u"bUseProbs", __LINE__);
    // The count includes the sentinel, which is saved like any other row: three hits are stored as
    // 4 rows.
    const uint32_t rows = m_nResult;
    bool ok = out.WriteUInt32(rows) && out.WriteUInt8(hasExtra ? 1 : 0) &&
              out.WriteUInt8(hasScores ? 1 : 0);
    ok = ok && (rows == 0 || out.Write(m_pIndexId.get(), rows));
    ok = ok && WriteArray(out, m_pResourceId.get(), rows, StoreLE32);
    if (hasScores)
    {
        ok = ok && WriteArray(out, m_pK.get(), rows, StoreLE32);
        ok = ok && WriteArray(out, m_pProb.get(), rows, StoreLEDouble);
    }
    if (hasExtra)
        ok = ok && WriteArray(out, m_pExtraKey.get(), rows, StoreLE32);
    ok = ok && out.WriteUInt32(uint32_t(m_vecIndex2File.size()));
    for (Index2FileBase* tree : m_vecIndex2File)
    {
        // The word count goes before each tree because Load needs it to create the right kind of
        // tree before it can read the rest.
        const uint32_t words = tree->GetSymbolCount();
        if (words != uint8_t(words))
            Report(u"nItems == (GUInt)nRPSize", __LINE__);
        ok = ok && out.WriteUInt8(uint8_t(words)) && tree->Save(out);
    }
    // The searched addresses are kept without their passwords.
    const WString searched = StripUrlPassword(m_strSearchPaths);
    // The length is taken after the password has been removed, so it matches the text that
    // follows. It counts UTF-16 units, each two bytes in the stream.
    ok = ok && out.WriteUInt32(uint32_t(searched.size())) &&
         out.WriteUtf16(searched.data(), searched.size());
    return ok;
}

// Replaces the whole content with a saved set. Rows and text stay in locals until every check has
// passed, while trees go into the set as they are read. On failure the set is empty but usable,
// with just its sentinel.
bool ResultStructure::Load(ByteInStream& in)
{
    std::lock_guard lock(m_cs);
    Clear();
    m_strSearchPaths.clear();
    // Cached block positions describe the trees just deleted, so the cache is switched off;
    // whoever wants it has to enable it again after loading.
    ClearBlockCache();

    // Everything is read into locals first; the structure takes it over
    // only when the whole block is sound.
    auto refuse = [this]()
    {
        // Clear also deletes the trees read so far. InitSentinel must follow it, because Clear
        // leaves no row 0.
        Clear();
        m_strSearchPaths.clear();
        InitSentinel();
        return false;
    };
    uint32_t rows = 0;
    uint8_t hasExtra = 0, hasScores = 0;
    if (!in.ReadUInt32(rows) || !in.ReadUInt8(hasExtra) || !in.ReadUInt8(hasScores))
        return refuse();
    if (hasExtra > 1 || hasScores > 1)
        return refuse();
    if (hasExtra && !hasScores)
    {
        Report(u"bUseProbs", __LINE__);
        return refuse();
    }
    // A saved set always holds its sentinel row.
    if (rows == 0)
        return refuse();
    // 5 bytes for the two ids, 12 for K and probability, 4 for the extra key. A scored block of
    // 1000 rows without extra keys needs 17000 bytes, and a stream known to hold fewer is refused
    // before anything is read.
    const uint64_t rowBytes = 5 + (hasScores ? 12 : 0) + (hasExtra ? 4 : 0);
    const uint64_t remaining = in.GetRemaining();
    if (remaining != ByteInStream::kUnknownRemaining && uint64_t(rows) * rowBytes > remaining)
        return refuse();
    // Capacity grows to the request only once the rows are read.
    if (uint64_t(rows) + kGrowSlack > cUIMax)
        return refuse();

    std::vector<uint8_t> indexIds;
    std::vector<uint32_t> resourceIds, kValues, extraKeys;
    std::vector<double> probs;
    auto getByte = [](const uint8_t* p) { return *p; };
    if (!ReadArray(in, indexIds, rows, getByte) || !ReadArray(in, resourceIds, rows, LoadLE32))
        return refuse();
    if (hasScores &&
        (!ReadArray(in, kValues, rows, LoadLE32) || !ReadArray(in, probs, rows, LoadLEDouble)))
        return refuse();
    if (hasExtra && !ReadArray(in, extraKeys, rows, LoadLE32))
        return refuse();

    uint32_t trees = 0;
    // Up to 255 trees are possible, with ids 0 to 254, since 255 in a row means no tree.
    if (!in.ReadUInt32(trees) || trees > cUChMax)
        return refuse();
    for (uint32_t t = 0; t < trees; ++t)
    {
        uint8_t words = 0;
        // 0 words is the one-word tree, as CreateIndex2File makes it.
        if (!in.ReadUInt8(words))
            return refuse();
        Index2FileBase* tree = CreateIndex2File(words);
        if (!tree)
            return refuse();
        // The tree is handed to the set before it is loaded, so that refuse deletes it too when
        // its data cannot be read.
        m_vecIndex2File.push_back(tree);
        if (!tree->Load(in))
            return refuse();
    }
    uint32_t pathLength = 0;
    if (!in.ReadUInt32(pathLength))
        return refuse();
    const uint64_t left = in.GetRemaining();
    if (left != ByteInStream::kUnknownRemaining && uint64_t(pathLength) * 2 > left)
        return refuse();
    WString paths;
    // The text grows by at most 65536 units per read, so even when the remaining length is unknown
    // a large count cannot claim its memory in advance.
    const uint32_t kTextChunk = 1 << 16;
    for (uint32_t at = 0; at < pathLength; at += kTextChunk)
    {
        const uint32_t n = std::min(kTextChunk, pathLength - at);
        const size_t old = paths.size();
        paths.resize(old + n);
        if (!in.ReadUtf16(paths.data() + old, n))
            return refuse();
    }

    // Every row must name a record of a loaded tree (or none).
    for (uint32_t r = 0; r < rows; ++r)
    {
        const uint8_t id = indexIds[r];
        if (id == cUChMax)
            continue;
        // This check has to wait until here, because the rows come before the trees in the stream.
        // Later methods use the resource id as a record number without testing it again.
        if (id >= trees || resourceIds[r] >= m_vecIndex2File[id]->GetSize())
            return refuse();
    }

    // m_nResult is 0 after Clear, so this allocates room for all the rows and has no old ones to
    // copy. The capacity test above makes sure that the request cannot be refused.
    Reserve(rows, hasScores != 0, hasExtra != 0);
    std::copy(indexIds.begin(), indexIds.end(), m_pIndexId.get());
    std::copy(resourceIds.begin(), resourceIds.end(), m_pResourceId.get());
    if (hasScores)
    {
        std::copy(kValues.begin(), kValues.end(), m_pK.get());
        std::copy(probs.begin(), probs.end(), m_pProb.get());
    }
    if (hasExtra)
        std::copy(extraKeys.begin(), extraKeys.end(), m_pExtraKey.get());
    m_strSearchPaths = std::move(paths);
    m_nResult = rows;
    // The rows were copied in without MarkRow, so the bitmaps are built at the first HasRow.
    m_bMarksValid = false;
    return true;
}

void ResultStructure::SetSearchPaths(const WString& paths)
{
    std::lock_guard lock(m_cs);
    m_strSearchPaths = paths;
}

// Returns a copy made under the lock, so a later SetSearchPaths cannot change the text the caller
// is using.
WString ResultStructure::GetSearchPaths() const
{
    std::lock_guard lock(m_cs);
    return m_strSearchPaths;
}
