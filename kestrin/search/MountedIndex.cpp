#include "kestrin/search/MountedIndex.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "kestrin/counting/TermDictionary.h"
#include "kestrin/tree/Index2FileOnDemand.h"
#include "kestrin/tree/RecordBlocks.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{
// Directory entries read per request: a small buffer that stays in the
// cache and reuses the same memory, however long the directory. A file's
// directory is read, not mapped: the kernel copies from the cached pages
// through its own mapping, which costs less than mapping a few MB into the
// process, missing the translation of each page on the first look and
// unmapping them again, all for one pass.
constexpr uint32_t kScanEntries = 1024;
// At most this many parts of a directory are read at once, each of at
// least this many entries.
constexpr uint32_t kMaxScanParts = 4;
constexpr uint32_t kEntriesPerScanPart = 256 * 1024;

// A 16-bit fingerprint of a symbol: a first, cheap test of whether a
// directory entry can be one of the query's.
uint32_t Fingerprint(uint32_t symbol)
{
    return (symbol * 0x9E3779B1u) >> 16;
}
} // namespace

MountedIndex::MountedIndex() = default;
MountedIndex::~MountedIndex() = default;

bool MountedIndex::Refuse(const WString& reason)
{
    m_strError = reason;
    m_pSource.reset();
    m_pOwnedTree.reset();
    m_pTree = nullptr;
    m_pTerms.reset();
    return false;
}

bool MountedIndex::Mount(std::unique_ptr<IndexSource> source)
{
    m_strError.clear();
    m_pSource = std::move(source);
    if (!m_pSource)
        return Refuse(u"no file");
    const uint64_t size = m_pSource->GetSize();
    uint8_t header[kHeaderSize];
    if (!m_pSource->ReadAt(0, header, kHeaderSize))
        return Refuse(u"too short for an index header");
    m_nKind = header[0];
    m_nTableSize = LoadLE32(header + 3);
    const uint32_t bits = LoadLE32(header + 11);
    m_nDirectoryPos = LoadLE32(header + 19);
    m_nTreePos = LoadLE32(header + 23);
    m_nTermsPos = LoadLE32(header + 27);
    if (m_nKind < 1 || m_nKind > 5)
        return Refuse(u"index kind " + UIntToStr(m_nKind) + u" is unknown");
    if (bits > kMaxBits)
        return Refuse(u"posting lists with " + UIntToStr(bits) + u" count bits");
    m_nBits = uint8_t(bits);
    // The tree part starts with its word count and the segment mode
    // follows the tree (and the dictionary): both need their four bytes.
    if (m_nDirectoryPos < kHeaderSize || m_nDirectoryPos > m_nTreePos ||
        uint64_t(m_nTreePos) + 4 > m_nTermsPos || uint64_t(m_nTermsPos) + 4 > size)
        return Refuse(u"part positions out of order or past the end of the file");
    if ((m_nTreePos - m_nDirectoryPos) % kEntrySize != 0)
        return Refuse(u"the directory is not a whole number of entries");

    uint8_t word[4];
    if (!m_pSource->ReadAt(m_nTreePos, word, 4))
        return Refuse(u"unreadable");
    const uint32_t words = LoadLE32(word);
    // The build always writes a tree; without one no row could be named.
    if (words == 0)
        return Refuse(u"no resource tree");
    if (words > 99)
        return Refuse(u"resource tree with " + UIntToStr(words) + u" words per record");
    // The tree is filled when a search first needs its records (LoadTree).
    m_pOwnedTree.reset(CreateIndex2FileOnDemand(uint8_t(words)));
    m_pTree = m_pOwnedTree.get();
    m_treeState = TreeState::NotLoaded;

    // The term-dictionary position is where the tree ends: kinds 1-4 keep
    // the segment mode there; the word kind keeps its dictionary there,
    // and the segment mode after it.
    uint64_t modePos = m_nTermsPos;
    if (m_nKind == 5)
    {
        IndexSourceStream terms(*m_pSource, m_nTermsPos, size - 4);
        m_pTerms = std::make_unique<TermDictionary>();
        if (!m_pTerms->Load(terms))
            return Refuse(u"damaged term dictionary");
        modePos = terms.GetPosition();
    }
    if (!m_pSource->ReadAt(modePos, word, 4))
        return Refuse(u"no segment mode");
    const uint32_t mode = LoadLE32(word);
    if (mode > 0xFF)
        ReportAssertion(u"nFullCollect == ((GUChar)nFullCollect)", u"SSearch_N", __LINE__);
    m_nSegmentMode = (mode == 1 || mode == 2) ? mode : 0;
    return true;
}

Index2FileBase* MountedIndex::GetTree() const
{
    return m_pTree;
}

Index2FileBase* MountedIndex::ReleaseTree()
{
    return m_pOwnedTree.release();
}

bool MountedIndex::LoadTree()
{
    if (m_treeState != TreeState::NotLoaded)
        return m_treeState == TreeState::Loaded;
    m_treeState = TreeState::Failed;
    if (!m_pSource || !m_pTree)
        return false;
    const uint64_t from = uint64_t(m_nTreePos) + 4;
    const uint64_t size = m_nTermsPos - from;
    uint64_t remaining = 0;
    // The records are read in place when the source can keep them in view;
    // else the whole tree is loaded through a stream.
    const uint8_t* data = nullptr;
    std::shared_ptr<const void> keeper =
        size > 0 && size <= SIZE_MAX ? m_pSource->Keep(from, size_t(size), data) : nullptr;
    if (data)
    {
        uint64_t used = 0;
        if (!m_pTree->Open(data, size_t(size), std::move(keeper), used))
        {
            m_strError = u"damaged resource tree";
            return false;
        }
        remaining = size - used;
    }
    else
    {
        IndexSourceStream tree(*m_pSource, from, m_nTermsPos);
        if (!m_pTree->Load(tree))
        {
            m_strError = u"damaged resource tree";
            return false;
        }
        remaining = tree.GetRemaining();
    }
    // Whatever fails below leaves the tree empty, so that no row can name
    // a record of a tree that was refused.
    auto refuse = [this](const WString& reason)
    {
        m_strError = reason;
        m_pTree->Clear();
        return false;
    };
    if (remaining != 0)
        return refuse(u"the resource tree does not end where the header says");
    const Index2FileBase::Block totals = m_pTree->GetBlock(kBlockIndexTotals);
    if (totals.m_nStart == cUIMax || totals.m_nLen != 1 ||
        totals.m_nStart >= m_pTree->GetSymbolCount())
        return refuse(u"the resource tree has no symbol totals");
    m_nTotalWord = uint8_t(totals.m_nStart);
    m_treeState = TreeState::Loaded;
    return true;
}

bool MountedIndex::LoadRecords(const uint32_t* records, uint32_t count)
{
    if (m_treeState != TreeState::Loaded)
        return false;
    if (m_pTree->LoadRecords(records, count))
        return true;
    m_strError = u"damaged resource tree";
    return false;
}

bool MountedIndex::LoadAllRecords()
{
    if (m_treeState != TreeState::Loaded)
        return false;
    if (m_pTree->LoadAll())
        return true;
    m_strError = u"damaged resource tree";
    return false;
}

bool MountedIndex::CheckEntry(IndexDirectoryEntry& e)
{
    if (e.m_nPos == cUIMax && e.m_nBytes == 0)
    {
        // Left out of the lists: there is nothing to intersect with.
        e.m_nResources = 0;
        return true;
    }
    if (e.m_nBytes == 0 && e.m_nResources == 0)
        return true;
    const bool inside =
        e.m_nPos >= kHeaderSize && uint64_t(e.m_nPos) + e.m_nBytes <= m_nDirectoryPos;
    // Every posting takes at least one byte (and names another record: the
    // list is checked against the tree when it is read).
    if (!inside || e.m_nResources == 0 || e.m_nResources > e.m_nBytes)
    {
        m_strError =
            u"the directory entry of symbol " + UIntToStr(e.m_nSymbol) + u" does not fit the file";
        return false;
    }
    return true;
}

namespace
{
// What one scan of a range of the directory looks for and finds.
struct DirectoryScan
{
    const std::vector<uint32_t>* m_pWanted = nullptr;
    const std::vector<uint64_t>* m_pFilter = nullptr;
    // The whole directory in place, or null: then it is read in pieces.
    const uint8_t* m_pMapped = nullptr;
    uint32_t m_nPart = 0;
    uint32_t m_nFirst = 0;
    uint32_t m_nEnd = 0;
    // Per wanted symbol, its first entry in the range (m_nPos cUIMax and
    // m_nSymbol unset when none).
    std::vector<IndexDirectoryEntry> m_found;
    std::vector<bool> m_seen;
    bool m_bReadFailed = false;
};

// The lowest part that has seen every wanted symbol: parts above it can
// stop, since an earlier entry always wins.
void ScanRange(IndexSource& source, uint64_t directoryPos, DirectoryScan& scan,
               std::atomic<uint32_t>& lowestComplete)
{
    const std::vector<uint32_t>& wanted = *scan.m_pWanted;
    const std::vector<uint64_t>& filter = *scan.m_pFilter;
    scan.m_found.assign(wanted.size(), IndexDirectoryEntry{});
    scan.m_seen.assign(wanted.size(), false);
    size_t left = wanted.size();
    std::unique_ptr<uint8_t[]> chunk;
    if (!scan.m_pMapped)
        chunk.reset(new uint8_t[size_t(kScanEntries) * MountedIndex::kEntrySize]);
    for (uint32_t first = scan.m_nFirst; first < scan.m_nEnd && left > 0; first += kScanEntries)
    {
        if (lowestComplete.load(std::memory_order_relaxed) < scan.m_nPart)
            return;
        const uint32_t n = std::min(kScanEntries, scan.m_nEnd - first);
        const uint8_t* entries = chunk.get();
        if (scan.m_pMapped)
            entries = scan.m_pMapped + size_t(first) * MountedIndex::kEntrySize;
        else if (!source.ReadAt(directoryPos + uint64_t(first) * MountedIndex::kEntrySize,
                                chunk.get(), size_t(n) * MountedIndex::kEntrySize))
        {
            scan.m_bReadFailed = true;
            return;
        }
        for (uint32_t i = 0; i < n; ++i)
        {
            const uint8_t* p = entries + size_t(i) * MountedIndex::kEntrySize;
            const uint32_t symbol = LoadLE32(p);
            const uint32_t f = Fingerprint(symbol);
            if (!(filter[f / 64] >> (f % 64) & 1))
                continue;
            const auto it = std::lower_bound(wanted.begin(), wanted.end(), symbol);
            if (it == wanted.end() || *it != symbol)
                continue;
            const size_t k = size_t(it - wanted.begin());
            // The first entry of a symbol is the one that counts.
            if (scan.m_seen[k])
                continue;
            scan.m_seen[k] = true;
            --left;
            scan.m_found[k] =
                IndexDirectoryEntry{symbol, LoadLE32(p + 4), LoadLE32(p + 8), LoadLE32(p + 12)};
        }
    }
    if (left == 0)
    {
        uint32_t lowest = lowestComplete.load();
        while (scan.m_nPart < lowest && !lowestComplete.compare_exchange_weak(lowest, scan.m_nPart))
        {
        }
    }
}
} // namespace

bool MountedIndex::FindEntries(const uint32_t* symbols, uint32_t count,
                               IndexDirectoryEntry* entries)
{
    if (!m_pSource)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = IndexDirectoryEntry{symbols[i], 0, 0, cUIMax};
    if (count == 0)
        return true;
    // The distinct symbols in order, each with where its answer goes.
    std::vector<uint32_t> wanted(symbols, symbols + count);
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    std::vector<uint64_t> filter(65536 / 64, 0);
    for (uint32_t s : wanted)
        filter[Fingerprint(s) / 64] |= uint64_t(1) << (Fingerprint(s) % 64);

    // A large directory is read in parts side by side: reading it costs
    // far more than looking at it, and a query whose symbols the index
    // lacks reads all of it.
    const uint32_t total = GetDirectoryCount();
    const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
    const uint32_t parts =
        std::max(1u, std::min({kMaxScanParts, cores, total / kEntriesPerScanPart}));
    std::vector<DirectoryScan> scans(parts);
    const uint8_t* mapped = m_pSource->View(m_nDirectoryPos, size_t(total) * kEntrySize);
    std::atomic<uint32_t> lowestComplete{parts};
    for (uint32_t k = 0; k < parts; ++k)
    {
        scans[k].m_pWanted = &wanted;
        scans[k].m_pFilter = &filter;
        scans[k].m_pMapped = mapped;
        scans[k].m_nPart = k;
        scans[k].m_nFirst = uint32_t(uint64_t(total) * k / parts);
        scans[k].m_nEnd = uint32_t(uint64_t(total) * (k + 1) / parts);
    }
    std::vector<std::thread> threads;
    for (uint32_t k = 1; k < parts; ++k)
        threads.emplace_back(ScanRange, std::ref(*m_pSource), uint64_t(m_nDirectoryPos),
                             std::ref(scans[k]), std::ref(lowestComplete));
    ScanRange(*m_pSource, m_nDirectoryPos, scans[0], lowestComplete);
    for (std::thread& t : threads)
        t.join();

    std::vector<IndexDirectoryEntry> found(wanted.size());
    std::vector<bool> seen(wanted.size(), false);
    for (const DirectoryScan& scan : scans)
    {
        if (scan.m_bReadFailed)
        {
            m_strError = u"the directory cannot be read";
            return false;
        }
        for (size_t k = 0; k < wanted.size(); ++k)
        {
            if (seen[k] || !scan.m_seen[k])
                continue;
            seen[k] = true;
            found[k] = scan.m_found[k];
            if (!CheckEntry(found[k]))
                return false;
        }
        // Parts above the first complete one may have stopped early.
        if (std::find(seen.begin(), seen.end(), false) == seen.end())
            break;
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t k =
            size_t(std::lower_bound(wanted.begin(), wanted.end(), symbols[i]) - wanted.begin());
        if (seen[k])
            entries[i] = found[k];
    }
    return true;
}

bool MountedIndex::ReadList(const IndexDirectoryEntry& entry, uint8_t* buffer)
{
    if (!m_pSource)
        return false;
    if (!m_pSource->ReadAt(entry.m_nPos, buffer, entry.m_nBytes))
    {
        m_strError =
            u"the posting list of symbol " + UIntToStr(entry.m_nSymbol) + u" cannot be read";
        return false;
    }
    return true;
}
