/*
 * Keeps a resource tree as numbered records, each with a name pointer, the number of its parent
 * record and a fixed count of 32-bit words. Parents are plain numbers, with cUIMax for none, so
 * whatever moves records first needs a map from old places to new ones. SetItem appends into room
 * made by Reserve, a walk up the parents yields paths and sort orders, and Save and Load exchange
 * the records with a stream, where a name becomes its block and offset in the pool. Path building
 * and path comparison share the scratch members m_chain1, m_chain2 and m_strPath.
 */
#include "kestrin/tree/Index2File.h"

#include "base/ByteStream.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <algorithm>
#include <new>

namespace
{
// Whether a record name is a whole SMB address.
bool IsAddressName(const WChar* name)
{
    static constexpr char16_t kScheme[] = u"smb://";
    for (size_t i = 0; i < 6; ++i)
    {
        WChar c = name[i];
        if (c >= u'A' && c <= u'Z')
            c = WChar(c - u'A' + u'a');
        if (c != kScheme[i])
            return false;
    }
    return true;
}

// The text after the last dot: "a.tar.gz" gives "gz", ".profile" gives "profile", and both "a" and
// "a." give an empty text. The result is never null, so it can go straight into CompareText.
const WChar* ExtensionOf(const WChar* name)
{
    const WChar* dot = nullptr;
    for (const WChar* p = name; *p; ++p)
        if (*p == u'.')
            dot = p;
    return dot ? dot + 1 : u"";
}
} // namespace

Index2File::Index2File(uint32_t words, uint32_t poolBlockSize)
    : Index2FileBase(poolBlockSize), m_store(words)
{
    // Set aside once, so that the scratch members need not grow for chains of up to 256 records
    // and paths of up to 1024 characters.
    m_chain1.reserve(256);
    m_chain2.reserve(256);
    m_strPath.reserve(1024);
}

Index2File::~Index2File()
{
    Clear();
}

// Null for more than kMaxWords words; a count of 0 is raised to 1, so a record has at least one
// word. The caller owns the returned object. With 4 KiB pages the block size comes to 65536.
Index2FileBase* CreateIndex2File(uint8_t words)
{
    if (words > Index2File::kMaxWords)
        return nullptr;
    // The name pool grows in blocks of 16 pages.
    const uint32_t blockSize = uint32_t(GetPageSize()) * 16;
    return new Index2File(words == 0 ? 1 : words, blockSize);
}

size_t Index2File::GetDataMemoryUsage() const
{
    // Capacities count rather than sizes, because the scratch members keep their memory between
    // calls: 2 bytes per path character, 4 per chain entry.
    return Index2FileBase::GetDataMemoryUsage() + size_t(m_store.GetDataMemoryUsage()) +
           m_strPath.capacity() * 2 + (m_chain1.capacity() + m_chain2.capacity()) * 4;
}

// Drops the records but leaves the name pool, the named blocks and the remap table as they are;
// Load resets the blocks and the table itself after calling this.
void Index2File::Clear()
{
    m_store.FreeAll();
    m_nSize = 0;
    m_nSizeMax = 0;
}

void Index2File::Reserve(uint32_t extra)
{
    if (m_nSize > m_nSizeMax)
        ReportAssertion(u"m_nSize <= m_nSizeMax", u"Index2File", __LINE__);
    // The sum is taken in 64 bits and capped at cUIMax - 1, so it cannot wrap around and no record
    // number can equal cUIMax, the mark for "none".
    const uint32_t capacity =
        uint32_t(std::min<uint64_t>(uint64_t(m_nSizeMax) + extra, cUIMax - 1));
    // A pending remap table has to grow along with the store, since ApplyRemap reads m_nSizeMax
    // entries of it. The old entries are kept and the new ones start as cUIMax, meaning no place
    // yet.
    if (m_pRIdxReMapper)
    {
        std::unique_ptr<uint32_t[]> table(new uint32_t[capacity ? capacity : 1]);
        std::copy_n(m_pRIdxReMapper.get(), std::min(m_nSizeMax, capacity), table.get());
        if (capacity > m_nSizeMax)
            std::fill(table.get() + m_nSizeMax, table.get() + capacity, cUIMax);
        m_pRIdxReMapper = std::move(table);
    }
    m_store.Resize(capacity);
    m_nSizeMax = capacity;
}

// Empties the records from first on without lowering m_nSize. Their words stay in the store, but
// GetWord answers 0 for a record without a name, so they do not show.
void Index2File::ClearFrom(uint32_t first)
{
    for (uint32_t i = first; i < m_nSize && m_store.Exists(i); ++i)
    {
        m_store.Name(i) = nullptr;
        m_store.Parent(i) = cUIMax;
    }
    // A loop of its own, because the table ends at m_nSizeMax while the loop above ends where the
    // store has no more records.
    if (m_pRIdxReMapper)
        for (uint32_t i = first; i < m_nSize && i < m_nSizeMax; ++i)
            m_pRIdxReMapper[i] = cUIMax;
}

// Carries out the moves collected in m_pRIdxReMapper, where entry i is the new place of record i.
// Without a table there is nothing to do, so Save can call this every time.
void Index2File::ApplyRemap(uint32_t first)
{
    if (!m_pRIdxReMapper)
        return;
    const uint32_t tableSize = m_nSizeMax;
    // Parents are looked up before Reorder runs, while both the record numbers and the table still
    // speak of the old places.
    for (uint32_t i = first; i < m_nSize && m_store.Exists(i); ++i)
    {
        auto parent = m_store.Parent(i);
        if (parent == cUIMax)
            continue;
        // A parent number beyond the table counts as having no place, which is reported just like
        // an entry of cUIMax.
        const uint32_t mapped = parent < tableSize ? m_pRIdxReMapper[parent] : cUIMax;
        if (mapped == cUIMax)
            ReportAssertion(u"cUIMax != item.m_nParent", u"Index2File", __LINE__);
        parent = mapped;
    }
    if (m_nSize > m_nSizeMax)
        ReportAssertion(u"m_nSize <= m_nSizeMax", u"Index2File", __LINE__);
    // The table covers the whole store: every record a place or cUIMax.
    std::vector<uint32_t> places(std::max(m_store.GetCapacity(), tableSize), cUIMax);
    std::copy_n(m_pRIdxReMapper.get(), tableSize, places.begin());
    m_store.Reorder(first, places.data());
    // The table holds for one reordering; dropping it keeps a second call from moving the records
    // again.
    m_pRIdxReMapper.reset();
    m_nSizeMax = m_nSize;
    m_store.Resize(m_nSizeMax);
}

// Closes the gaps left by nameless records and keeps the others in their order. A caller's map
// needs GetCapacity() entries; afterwards each holds the new place of that record, or cUIMax when
// it was dropped. Names at places 0, 2 and 5 give map[0] = 0, map[2] = 1 and map[5] = 2.
void Index2File::Compact(uint32_t* map)
{
    const uint32_t capacity = m_store.GetCapacity();
    std::vector<uint32_t> local;
    if (!map)
    {
        local.resize(capacity);
        map = local.data();
    }
    std::fill_n(map, capacity, cUIMax);
    uint32_t next = 0;
    for (uint32_t i = 0; i < capacity; ++i)
    {
        if (!m_store.GetName(i))
            continue;
        // next never runs ahead of i, so a copy lands on a place already dealt with and no unread
        // record is overwritten.
        if (next != i)
            m_store.CopyRecord(next, i);
        map[i] = next++;
    }
    // What lies behind the compacted records in their last chunk is stale.
    const uint32_t chunk = PlaceResourceManager::m_nChunkSize;
    const uint32_t usedChunks = (next + chunk - 1) / chunk;
    const uint32_t end = std::min(capacity, usedChunks * chunk);
    for (uint32_t i = next; i < end; ++i)
        m_store.ClearRecord(i);
    m_store.FreeChunksFrom(usedChunks);
    // A remainder of 0 means the last chunk is full, not empty, so it is given the whole chunk
    // size; 0 is kept for a store without records.
    m_store.SetLastSize(next == 0 ? 0 : (next % chunk == 0 ? chunk : next % chunk));
    // A second pass, because a parent may lie behind its child and the map is complete only after
    // every record has been placed.
    for (uint32_t i = 0; i < next; ++i)
    {
        auto parent = m_store.Parent(i);
        if (parent == cUIMax)
            continue;
        // A parent that was dropped leaves its child a root.
        parent = parent < capacity ? map[parent] : cUIMax;
        if (parent != cUIMax && parent >= next)
            ReportAssertion(u"m_pMem_MapPlace_Resource[ i ][ j ].m_nParent < nSizeNew",
                            u"Index2File", __LINE__);
    }
}

// Like Compact, but also translates the caller's ids to the new places; an id that is out of range
// or has no name becomes cUIMax. Duplicate ids are fine, as each is looked up on its own.
void Index2File::CompactNamed(uint32_t* ids, uint32_t count)
{
    const uint32_t capacity = m_store.GetCapacity();
    // Moving records pays only when fewer than half the places are wanted: with a capacity of
    // 1000, 499 ids go on and 500 return here, with ids and records unchanged.
    if (uint64_t(count) * 2 >= capacity)
        return;
    // Records are named only below the size (they are appended there and
    // every shrink empties what it drops), so the rest of a chunk, which a
    // small listing leaves nearly all of, is neither read nor written.
    const uint32_t used = std::min(capacity, m_nSize);
    // The whole map is built before any record moves, so that a parent with a higher number than
    // its child can be translated as well.
    std::vector<uint32_t> map(used, cUIMax);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < used; ++i)
        if (m_store.GetName(i))
            map[i] = kept++;
    for (uint32_t k = 0; k < count; ++k)
        ids[k] = ids[k] < used ? map[ids[k]] : cUIMax;
    uint32_t next = 0;
    for (uint32_t i = 0; i < used; ++i)
    {
        if (!m_store.GetName(i))
            continue;
        // Read before CopyRecord and written after it, since the copy would otherwise bring the
        // old parent number along.
        uint32_t parent = m_store.GetParent(i);
        if (parent != cUIMax)
            parent = parent < used ? map[parent] : cUIMax;
        if (!(parent < kept || parent == cUIMax))
            ReportAssertion(u"item->m_nParent < kSave || item->m_nParent == cUIMax", u"Index2File",
                            __LINE__);
        if (next != i)
            m_store.CopyRecord(next, i);
        m_store.Parent(next) = parent;
        ++next;
    }
    // Clears the stale originals only up to the end of the chunk that place kept falls in; the
    // chunks above it are left to Resize.
    for (uint32_t i = kept; i < used && i / PlaceResourceManager::m_nChunkSize ==
                                            kept / PlaceResourceManager::m_nChunkSize;
         ++i)
        m_store.ClearRecord(i);
    m_store.Resize(kept);
    m_nSize = kept;
    m_nSizeMax = kept;
}

// Fills the place at m_nSize and returns its number, but does not advance m_nSize: until that
// happens, SetWord refuses the record. The name has to lie in the pool of m_dict, because Save
// looks its pointer up there.
uint32_t Index2File::SetItem(const WChar* name, uint32_t parent)
{
    if (!m_store.Exists(m_nSize))
    {
        ReportAssertion(u"m_nSize < m_nSizeMax", u"Index2File", __LINE__);
        return cUIMax;
    }
    m_store.PrefaultAhead(m_nSize);
    m_store.Name(m_nSize) = name;
    m_store.Parent(m_nSize) = parent;
    return m_nSize;
}

// Gives an existing record a new name and parent; its words stay as they were.
uint32_t Index2File::SetItemAt(const WChar* name, uint32_t record, uint32_t parent)
{
    if (record >= m_nSize || !m_store.Exists(record))
    {
        ReportAssertion(u"nResId < m_nSize", u"Index2File", __LINE__);
        return cUIMax;
    }
    m_store.Name(record) = name;
    m_store.Parent(record) = parent;
    return record;
}

uint32_t Index2File::GetParent(uint32_t record)
{
    std::lock_guard lock(m_cs);
    return record < m_nSize ? m_store.GetParent(record) : cUIMax;
}

const WChar* Index2File::GetResourceName(uint32_t record)
{
    std::lock_guard lock(m_cs);
    return m_store.GetName(record);
}

WString Index2File::GetResourceNameText(uint32_t record)
{
    std::lock_guard lock(m_cs);
    const WChar* name = record < m_nSize ? m_store.GetName(record) : nullptr;
    return name ? WString(name) : WString();
}

bool Index2File::HasName(uint32_t record)
{
    std::lock_guard lock(m_cs);
    return record < m_nSize && m_store.GetName(record) != nullptr;
}

void Index2File::SetResourceName(uint32_t record, const WString& name)
{
    std::lock_guard lock(m_cs);
    if (record >= m_nSize || !m_store.Exists(record))
        return;
    // The dictionary is made writable before Intern is called, and is not set back to read-only
    // here.
    m_dict.SetReadOnly(false);
    m_store.Name(record) = Intern(name);
}

// A record without a name reads as 0 whatever its words hold, which hides what ClearFrom leaves
// behind.
uint32_t Index2File::GetWord(uint32_t record, uint8_t word) const
{
    if (record >= m_nSize || !m_store.GetName(record))
        return 0;
    return m_store.GetWord(record, word);
}

bool Index2File::SetWord(uint32_t record, uint32_t value, uint8_t word)
{
    if (record >= m_nSize || !m_store.Exists(record))
    {
        ReportAssertion(u"0 <= nPlace && nPlace < m_nSize", u"Index2File", __LINE__);
        return false;
    }
    if (word >= m_store.GetWordCount())
        return false;
    m_store.Words(record)[word] = value;
    return true;
}

bool Index2File::SetLastWord(uint32_t value, uint8_t word)
{
    // Checked here because m_nSize - 1 would wrap around to the highest number in an empty tree.
    if (m_nSize == 0)
    {
        ReportAssertion(u"0 <= nPlace && nPlace < m_nSize", u"Index2File", __LINE__);
        return false;
    }
    return SetWord(m_nSize - 1, value, word);
}

void Index2File::CollectChain(uint32_t record, bool withSelf, std::vector<uint32_t>& chain) const
{
    chain.clear();
    if (withSelf)
        chain.push_back(record);
    uint32_t p = m_store.GetParent(record);
    if (p == record)
        return;
    for (uint32_t steps = 0; p != cUIMax && p < m_nSize && steps < m_nSize; ++steps)
    {
        // A nameless ancestor is left out of the chain, but the walk goes on through it to the
        // ancestors above.
        if (m_store.GetName(p))
            chain.push_back(p);
        const uint32_t up = m_store.GetParent(p);
        if (up == p)
            break;
        p = up;
    }
}

WString Index2File::GetResourcePath(uint32_t record)
{
    std::lock_guard lock(m_cs);
    if (record >= m_nSize || !m_store.GetName(record))
        return WString();
    CollectChain(record, true, m_chain1);
    m_strPath.clear();
    // A network walk records each server and share under its container by
    // its whole address ("smb://host", "smb://host/share"): the path starts
    // over at the address nearest the record.
    size_t from = m_chain1.size();
    for (size_t k = 0; k < m_chain1.size(); ++k)
        if (IsAddressName(m_store.GetName(m_chain1[k])))
        {
            from = k + 1;
            break;
        }
    // Counts down from the topmost name to the record at 0, which gets no slash after it. With
    // from = 3, k takes the values 2, 1 and 0.
    for (size_t k = from; k-- > 0;)
    {
        m_strPath += m_store.GetName(m_chain1[k]);
        if (k > 0)
            m_strPath += u'/';
    }
    return m_strPath;
}

// The names come in chain order, the record first and its topmost ancestor last. Unlike
// GetResourcePath, it does not cut the chain at an address.
bool Index2File::GetPathNames(uint32_t record, std::vector<const WChar*>& names)
{
    std::lock_guard lock(m_cs);
    names.clear();
    if (record >= m_nSize || !m_store.GetName(record))
        return false;
    std::vector<uint32_t> chain;
    CollectChain(record, true, chain);
    for (uint32_t r : chain)
        names.push_back(m_store.GetName(r));
    return true;
}

// Compares name by name from the top, taking equal names off both chains, so the arguments are
// used up. When one chain runs out first, it sorts first: a folder comes before what it contains.
// Whole names are compared, so a slash is never weighed against a character of a name.
int Index2File::CompareChains(std::vector<uint32_t>& a, std::vector<uint32_t>& b) const
{
    while (!a.empty() && !b.empty())
    {
        const int c = CompareText(m_store.GetName(a.back()), m_store.GetName(b.back()));
        if (c != 0)
            return c;
        a.pop_back();
        b.pop_back();
    }
    if (a.empty() && b.empty())
        return 0;
    return a.empty() ? -1 : 1;
}

// Leaves out the two records themselves: records with the same parent compare equal, and a root,
// having no ancestors, sorts before any record with a named one.
int Index2File::CompareParentPaths(uint32_t a, uint32_t b)
{
    return ComparePathsFrom(a, b, false);
}

int Index2File::ComparePaths(uint32_t a, uint32_t b)
{
    return ComparePathsFrom(a, b, true);
}

int Index2File::ComparePathsFrom(uint32_t a, uint32_t b, bool withSelf)
{
    if (!m_store.GetName(a) || !m_store.GetName(b))
        ReportAssertion(u"item1->m_name != 0 && item2->m_name != 0", u"Index2File", __LINE__);
    CollectChain(a, withSelf, m_chain1);
    CollectChain(b, withSelf, m_chain2);
    return CompareChains(m_chain1, m_chain2);
}

int Index2File::CompareNames(uint32_t a, uint32_t b)
{
    return CompareNamesBy(a, b, false);
}

int Index2File::CompareExtensions(uint32_t a, uint32_t b)
{
    return CompareNamesBy(a, b, true);
}

int Index2File::CompareNamesBy(uint32_t a, uint32_t b, bool extensions) const
{
    const WChar* na = m_store.GetName(a);
    const WChar* nb = m_store.GetName(b);
    // Equal pointers settle the case of one shared pooled name without reading the text, and also
    // that of two missing names; after this at most one of them is null.
    if (na == nb)
        return 0;
    if (!na)
        return -1;
    if (!nb)
        return 1;
    return extensions ? CompareText(ExtensionOf(na), ExtensionOf(nb)) : CompareText(na, nb);
}

// Builds the path of one record after another, so the cost grows with the number of records times
// their depth. Of several records with the same path, the lowest number is returned.
uint32_t Index2File::FindResourceByPath(const WString& path)
{
    // Linux names are case-sensitive: paths match exactly.
    for (uint32_t i = 0; i < m_nSize; ++i)
        if (GetResourcePath(i) == path)
            return i;
    return cUIMax;
}

template <class F> void Index2File::ForEachNamedRecord(F&& f) const
{
    const uint32_t capacity = m_store.GetCapacity();
    for (uint32_t i = 0; i < capacity; ++i)
        if (m_store.GetName(i))
            f(i);
}

template <class F> uint64_t Index2File::CountOverWords(F&& zerosIn) const
{
    uint64_t n = 0;
    const uint32_t words = m_store.GetWordCount();
    ForEachNamedRecord(
        [&](uint32_t i)
        {
            for (uint32_t j = 0; j < words; ++j)
                n += zerosIn(m_store.GetWord(i, j));
        });
    return n;
}

uint64_t Index2File::CountZeroWords() const
{
    return CountOverWords([](uint32_t w) { return w == 0 ? 1u : 0u; });
}

// Each word counts 0, 1 or 2: 0x00FF0000 has a zero low half and a high half of 0x00FF, so it adds
// 1.
uint64_t Index2File::CountZeroHalfWords() const
{
    return CountOverWords([](uint32_t w) { return ((w & 0xFFFFu) == 0) + ((w >> 16) == 0); });
}

// Each word counts 0 to 4: 0x00FF0000 has three zero bytes and adds 3.
uint64_t Index2File::CountZeroBytes() const
{
    return CountOverWords(
        [](uint32_t w)
        {
            unsigned n = 0;
            for (int b = 0; b < 4; ++b)
                n += ((w >> (8 * b)) & 0xFFu) == 0;
            return n;
        });
}

namespace
{
// Where a pooled name lies: its block and its offset in characters.
class PoolLocator
{
public:
    // Notes the blocks as they are now, so a locator must not outlive a change to the pool's
    // blocks. They are sorted by address for the binary search, and each keeps its pool number,
    // which is what the file stores. std::less is used because it orders pointers into unrelated
    // blocks, which a plain < does not promise.
    explicit PoolLocator(const StringManager& pool) : m_size(pool.GetBlockSize())
    {
        for (size_t i = 0; i < pool.GetBlockCount(); ++i)
            m_blocks.emplace_back(pool.GetBlock(i), uint32_t(i));
        std::sort(m_blocks.begin(), m_blocks.end(),
                  [](const auto& a, const auto& b)
                  { return std::less<const WChar*>()(a.first, b.first); });
    }
    bool Locate(const WChar* name, uint32_t& block, uint32_t& offset) const
    {
        // Finds the first block that starts behind the name; the one before it is the only block
        // that can hold it. With 2000-character blocks at 1000 and 5000, a name at 5010 is offset
        // 10 of the second, while 3500 is 2500 past the first and is refused.
        auto it = std::upper_bound(m_blocks.begin(), m_blocks.end(), name,
                                   [](const WChar* p, const auto& b)
                                   { return std::less<const WChar*>()(p, b.first); });
        if (it == m_blocks.begin())
            return false;
        --it;
        const size_t shift = size_t(name - it->first);
        if (shift >= m_size)
            return false;
        block = it->second;
        offset = uint32_t(shift);
        return true;
    }

private:
    uint32_t m_size;
    std::vector<std::pair<const WChar*, uint32_t>> m_blocks;
};

// Every parent chain must end at a root (cUIMax or a record that is its own
// parent); a chain that comes back to itself would never end.
template <class ParentOf> bool ParentsFormATree(uint32_t count, ParentOf parentOf)
{
    std::vector<uint8_t> state(count, 0); // 0 unseen, 1 on the current chain, 2 ends well
    std::vector<uint32_t> chain;
    for (uint32_t start = 0; start < count; ++start)
    {
        chain.clear();
        uint32_t r = start;
        while (r != cUIMax && state[r] == 0)
        {
            state[r] = 1;
            chain.push_back(r);
            const uint32_t up = parentOf(r);
            r = up == r ? cUIMax : up;
        }
        if (r != cUIMax && state[r] == 1)
            return false;
        for (uint32_t c : chain)
            state[c] = 2;
    }
    return true;
}
} // namespace

bool Index2File::Save(ByteOutStream& out)
{
    // Pending moves come first, so that the record numbers and parents written are the final ones.
    ApplyRemap(0);
    bool ok = out.WriteUInt32(uint32_t(m_mapBlocks.size()));
    for (const auto& [name, block] : m_mapBlocks)
        ok = ok && out.WriteUInt32(block.m_nStart) && out.WriteUInt32(block.m_nLen) &&
             out.WriteUInt32(uint32_t(name.size())) && out.WriteUtf16(name.data(), name.size());
    // A network walk names servers and shares by their whole address: one
    // typed with a password keeps it in memory for the run, never in the
    // file.
    StringManager::Replacements addresses;
    // Pairs the name's pointer with its stripped text, and only where stripping changed something;
    // other names need no replacement.
    for (uint32_t i = 0; i < m_nSize; ++i)
        if (const WChar* name = m_store.GetName(i); name && IsAddressName(name))
            if (WString stored = StripUrlPassword(name); stored != name)
                addresses.emplace_back(name, std::move(stored));
    ok = ok && out.WriteUInt32(m_nSymbols) && m_dict.Save(out, addresses);
    const uint32_t words = m_store.GetWordCount();
    ok = ok && out.WriteUInt32(m_nSize) && out.WriteUInt32(words);
    const PoolLocator locator(m_dict.GetPool());
    // A saved record is its parent, the block and offset of its name, then its words, all low byte
    // first as LoadLE32 reads them. With 2 words that makes 20 bytes.
    std::vector<uint32_t> record(words + 3);
    std::vector<uint8_t> bytes(record.size() * 4);
    for (uint32_t i = 0; ok && i < m_nSize; ++i)
    {
        record[0] = m_store.GetParent(i);
        // Both stay cUIMax for a record without a name, the pair that NameAt turns back into a
        // null name.
        record[1] = record[2] = cUIMax;
        if (const WChar* name = m_store.GetName(i))
            if (!locator.Locate(name, record[1], record[2]))
                ReportAssertion(u"nShift < m_nSize", u"StringManager", __LINE__);
        for (uint32_t j = 0; j < words; ++j)
            record[3 + j] = m_store.GetWord(i, j);
        for (size_t k = 0; k < record.size(); ++k)
            for (int b = 0; b < 4; ++b)
                bytes[k * 4 + b] = uint8_t(record[k] >> (8 * b));
        ok = out.Write(bytes.data(), bytes.size());
    }
    return ok;
}

bool Index2File::Load(ByteInStream& in)
{
    Clear();
    m_mapBlocks.clear();
    m_nSymbols = 0;
    m_pRIdxReMapper.reset();
    // The one way out for bad input: a refused load leaves no records and no named blocks behind.
    auto refuse = [this]
    {
        Clear();
        m_mapBlocks.clear();
        m_nSymbols = 0;
        LogLine(u"Index2File: refused a damaged resource tree", LOG_ERROR);
        return false;
    };
    try
    {
        uint32_t records = 0, words = 0;
        if (!ReadSavedHead(in, records, words))
            return refuse();
        // Computed in 64 bits, as the word count comes from the stream and may be large enough to
        // overflow 32.
        const uint64_t recordBytes = (uint64_t(words) + 3) * 4;

        const uint32_t mine = m_store.GetWordCount();
        const uint32_t chunk = PlaceResourceManager::m_nChunkSize;
        // Records of a sane size are read many at a time and decoded from
        // memory; a huge word count is read word by word (and then fails
        // where the stream ends).
        const bool whole = recordBytes <= 4096;
        // As many whole records as fit in 64 KiB: with 2 words, 65536 / 20 gives 3276 records per
        // read.
        const uint32_t perRead = whole ? uint32_t(std::max<uint64_t>(1, 65536 / recordBytes)) : 1;
        std::vector<uint8_t> bytes(whole ? size_t(recordBytes) * perRead : 12);
        const uint8_t* at = bytes.data();
        auto word = [&at](size_t k) { return LoadLE32(at + k * 4); };
        uint32_t value = 0;
        for (uint32_t i = 0; i < records;)
        {
            // Chunks are made as their records arrive.
            if (i % chunk == 0)
                m_store.Resize(std::min<uint32_t>(records, i + chunk));
            // A batch also ends at a chunk boundary, so that i lands on each multiple of chunk and
            // the Resize above is not skipped.
            const uint32_t n = std::min({perRead, records - i, chunk - i % chunk});
            if (!in.Read(bytes.data(), whole ? size_t(recordBytes) * n : 12))
                return refuse();
            for (uint32_t end = i + n; i < end; ++i)
            {
                // n - (end - i) is the record's index in the batch: with n = 3 it runs 0, 1, 2.
                at = bytes.data() + (whole ? size_t(recordBytes) * (n - (end - i)) : 0);
                const uint32_t parent = word(0), block = word(1), offset = word(2);
                // A parent may come later in the file, so only its range is checked here; loops
                // can be found only once all the records are in.
                if (parent != cUIMax && parent >= records)
                    return refuse();
                const WChar* name = nullptr;
                if (!NameAt(block, offset, name))
                    return refuse();
                m_store.Parent(i) = parent;
                m_store.Name(i) = name;
                uint32_t* dest = m_store.Words(i);
                for (uint32_t j = 0; j < words; ++j)
                {
                    if (whole)
                        value = word(3 + j);
                    else if (!in.ReadUInt32(value))
                        return refuse();
                    // Words beyond this tree's own count are still read, to reach the next record,
                    // but are dropped.
                    if (j < mine)
                        dest[j] = value;
                }
            }
        }
        m_store.Resize(records);
        // Set before the tree check, which walks the first m_nSize records.
        m_nSize = records;
        m_nSizeMax = records;
        if (!RecordsFormATree())
            return refuse();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return refuse();
    }
}

bool Index2File::NameAt(uint32_t block, uint32_t offset, const WChar*& name) const
{
    name = nullptr;
    if (block == cUIMax && offset == cUIMax)
        return true;
    const StringManager& pool = m_dict.GetPool();
    if (block >= pool.GetBlockCount() || offset >= pool.GetBlockSize())
        return false;
    // The free part of the last block reads as an empty name that the next
    // name added to the pool would overwrite.
    if (block + 1 == pool.GetBlockCount() && offset >= pool.GetUsedInLastBlock())
        return false;
    name = pool.GetBlock(block) + offset;
    return true;
}

bool Index2File::RecordsFormATree() const
{
    return ParentsFormATree(m_nSize, [this](uint32_t r) { return m_store.GetParent(r); });
}

bool Index2File::SavedRecordsFormATree(const uint8_t* records, uint64_t stride, uint32_t count)
{
    // Parents saved before their children cannot loop: the usual case
    // needs no more than this one pass.
    bool ordered = true;
    for (uint32_t i = 0; i < count && ordered; ++i)
    {
        const uint32_t parent = LoadLE32(records + i * stride);
        // A parent equal to i passes because a record that is its own parent is a root. Otherwise
        // each step leads to a lower number, so the walk must end.
        ordered = parent == cUIMax || parent <= i;
    }
    return ordered || ParentsFormATree(count, [records, stride](uint32_t r)
                                       { return LoadLE32(records + r * stride); });
}

bool Index2File::ReadSavedHead(ByteInStream& in, uint32_t& records, uint32_t& words)
{
    // The order is that of Save, and a failed part stops the rest. The pool has to be loaded
    // before the records, because NameAt resolves their names in it.
    return ReadSavedBlocks(in) && m_dict.Load(in) && ReadSavedCounts(in, records, words);
}

bool Index2File::ReadSavedCounts(ByteInStream& in, uint32_t& records, uint32_t& words)
{
    // A count of cUIMax is refused, since the last record number has to stay below the mark for
    // "none".
    if (!in.ReadUInt32(records) || !in.ReadUInt32(words) || records == cUIMax)
        return false;
    const uint64_t recordBytes = (uint64_t(words) + 3) * 4;
    const uint64_t remaining = in.GetRemaining();
    // Dividing avoids the overflow that multiplying the two counts could cause. With 2 words and
    // 100 bytes left, at most 5 records are accepted; a stream that cannot tell what remains skips
    // the test.
    if (remaining != ByteInStream::kUnknownRemaining && records > remaining / recordBytes)
        return false;
    return true;
}

bool Index2File::ReadSavedBlocks(ByteInStream& in)
{
    uint32_t blocks = 0;
    if (!in.ReadUInt32(blocks))
        return false;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        Block block;
        uint32_t length = 0;
        if (!in.ReadUInt32(block.m_nStart) || !in.ReadUInt32(block.m_nLen) ||
            !in.ReadUInt32(length) || uint64_t(length) * 2 > in.GetRemaining())
            return false;
        WString name;
        // Read in pieces: a length that the stream cannot back is
        // refused before much is allocated for it.
        while (name.size() < length)
        {
            const size_t piece = std::min<size_t>(length - name.size(), 4096);
            const size_t at = name.size();
            name.resize(at + piece);
            if (!in.ReadUtf16(name.data() + at, piece))
                return false;
        }
        // A block without a name is read past but not kept; when a name occurs twice, the later
        // block replaces the earlier one.
        if (length > 0)
            m_mapBlocks[name] = block;
    }
    return in.ReadUInt32(m_nSymbols);
}
