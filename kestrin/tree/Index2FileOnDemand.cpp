/*
 * Serves a saved resource tree from its bytes and moves records into the store as they are asked
 * for. Open reads the head, checks the records and keeps pointers into the bytes. Accessors then
 * lock the tree and call Reach, which follows a record to its root, copying through ReadRecord and
 * giving each record on the way a state. Operations that change or scan the tree call LoadAll,
 * which moves the pool and the remaining records across and sets m_bAllRead; from then on the base
 * class answers from the store alone. The states and m_bAllRead are atomic because GetWord looks
 * at them without the lock.
 */
#include "kestrin/tree/Index2FileOnDemand.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "platform/LargeMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

Index2FileOnDemand::Index2FileOnDemand(uint32_t words, uint32_t poolBlockSize)
    : Index2File(words, poolBlockSize)
{
}

Index2FileOnDemand::~Index2FileOnDemand() = default;

Index2FileOnDemand* CreateIndex2FileOnDemand(uint8_t words)
{
    if (words > Index2File::kMaxWords)
        return nullptr;
    return new Index2FileOnDemand(words == 0 ? 1 : words, uint32_t(GetPageSize()) * 16);
}

// The layout is block size, block count, the full blocks, the used length of the last block, its
// text, and one byte. With block size 4, 3 blocks and 3 units used in the last, that is 8 + 2 * 8
// + 4 + 6 + 1 = 35 bytes.
bool Index2FileOnDemand::FindSavedPool(const uint8_t* data, size_t size, size_t& pos)
{
    // The same checks as the pool's loader, in the same order.
    m_savedBlocks.clear();
    m_nSavedUsed = 0;
    const uint8_t* start = data + pos;
    // pos must not be past size, since the subtraction is unsigned.
    if (size - pos < 8)
        return false;
    const uint32_t blockSize = LoadLE32(data + pos), count = LoadLE32(data + pos + 4);
    pos += 8;
    if (blockSize > StringManager::kMaxLoadedBlockSize)
        return false;
    m_nSavedBlockSize = blockSize;
    if (count > 0)
    {
        if (blockSize == 0)
            return false;
        const uint64_t remaining = size - pos;
        const uint64_t fullBlocks = uint64_t(count) - 1;
        const uint64_t blockBytes = uint64_t(blockSize) * 2;
        // Dividing first bounds the product in the next test by remaining, so it cannot wrap. That
        // next test also keeps 4 bytes for the last block's used length.
        if (fullBlocks > 0 && blockBytes > remaining / fullBlocks)
            return false;
        if (remaining < 4 || fullBlocks * blockBytes > remaining - 4)
            return false;
        for (uint64_t i = 0; i < fullBlocks; ++i, pos += size_t(blockBytes))
        {
            // A full block ends with 0, so no name runs past it.
            if (LoadLE16(data + pos + blockBytes - 2) != 0)
                return false;
            m_savedBlocks.push_back(reinterpret_cast<const WChar*>(data + pos));
        }
        const uint32_t used = LoadLE32(data + pos);
        pos += 4;
        if (used > blockSize || uint64_t(used) * 2 > size - pos)
            return false;
        // The used part must end with 0, so a name that starts inside it also ends inside it. A
        // used length of 0 passes, and SavedName then accepts no offset in that block.
        if (used > 0 && LoadLE16(data + pos + size_t(used) * 2 - 2) != 0)
            return false;
        m_savedBlocks.push_back(reinterpret_cast<const WChar*>(data + pos));
        m_nSavedUsed = used;
        pos += size_t(used) * 2;
    }
    // The dictionary's read-only byte.
    if (pos >= size)
        return false;
    pos += 1;
    // The whole range, header and closing byte included, is kept because LoadAll later hands it to
    // the pool's own loader.
    m_pSavedPool = start;
    m_nSavedPoolBytes = size_t(data + pos - start);
    return true;
}

bool Index2FileOnDemand::SavedName(uint32_t block, uint32_t offset, const WChar*& name) const
{
    if (!m_bPoolInPlace)
        return NameAt(block, offset, name);
    name = nullptr;
    // Both fields at cUIMax mean a record without a name, which is valid and gives null. Only one
    // of them at cUIMax fails the range checks below.
    if (block == cUIMax && offset == cUIMax)
        return true;
    if (block >= m_savedBlocks.size() || offset >= m_nSavedBlockSize)
        return false;
    // The last block is valid only up to its used length: with block size 4 and 3 units used,
    // offset 3 is accepted in a full block and refused here.
    if (block + 1 == m_savedBlocks.size() && offset >= m_nSavedUsed)
        return false;
    name = m_savedBlocks[block] + offset;
    return true;
}

void Index2FileOnDemand::Drop()
{
    // With this flag set, Reach and GetWord turn to the store and leave m_pRecords alone, which
    // becomes null below. The store and m_bDamaged are left to the callers.
    m_bAllRead.store(true, std::memory_order_release);
    m_pRecords = nullptr;
    m_nStates = 0;
    m_state.reset();
    m_keeper.reset();
    m_walk.clear();
    m_bPoolInPlace = false;
    m_savedBlocks.clear();
    m_pSavedPool = nullptr;
    m_nSavedPoolBytes = 0;
}

void Index2FileOnDemand::MarkDamaged()
{
    // Damage is logged once, however many records turn out to be damaged later.
    if (m_bDamaged)
        return;
    m_bDamaged = true;
    LogLine(u"Index2File: refused a damaged resource tree", LOG_ERROR);
}

bool Index2FileOnDemand::Open(const uint8_t* data, size_t size, std::shared_ptr<const void> keeper,
                              uint64_t& used)
{
    std::lock_guard lock(m_cs);
    used = 0;
    Drop();
    Index2File::Clear();
    m_mapBlocks.clear();
    m_nSymbols = 0;
    m_pRIdxReMapper.reset();
    m_bDamaged = false;
    uint32_t records = 0, words = 0;
    size_t pos = 0;
    bool ok = false;
    try
    {
        MemoryInStream head(data, size);
        ok = ReadSavedBlocks(head);
        pos = head.GetPosition();
        // The pool's text starts 8 bytes in (after its block size and count).
        m_bPoolInPlace = std::endian::native == std::endian::little &&
                         reinterpret_cast<uintptr_t>(data + pos + 8) % alignof(WChar) == 0;
        // Names can point into the bytes only if the machine reads the saved UTF-16 units as they
        // lie and they are aligned; otherwise the pool is loaded into m_dict at once.
        if (ok && m_bPoolInPlace)
            ok = FindSavedPool(data, size, pos);
        else if (ok)
        {
            MemoryInStream pool(data + pos, size - pos);
            ok = m_dict.Load(pool);
            pos += pool.GetPosition();
        }
        MemoryInStream in(data + pos, size - pos);
        ok = ok && ReadSavedCounts(in, records, words);
        pos += in.GetPosition();
        if (ok)
        {
            m_store.Resize(records);
            static_assert(kUnread == 0, "zeroed states read as unread");
            m_state = NewZeroedArray<uint8_t>(records);
        }
    }
    catch (const std::bad_alloc&)
    {
        // Running out of memory for the store or the states refuses the tree in the same way as
        // damage does.
        ok = false;
    }
    // Undoes whatever was read so far. m_bDamaged stays false after a refusal: the result of Open
    // reports it, and the tree is simply empty.
    auto refuse = [this]
    {
        Index2File::Clear();
        Drop();
        m_mapBlocks.clear();
        m_nSymbols = 0;
        LogLine(u"Index2File: refused a damaged resource tree", LOG_ERROR);
        return false;
    };
    if (!ok)
        return refuse();
    // Parent, name block and name offset take 4 bytes each, followed by the words: 2 words make a
    // record of 20 bytes.
    m_nRecordBytes = (uint64_t(words) + 3) * 4;
    const uint8_t* saved = data + pos;
    // Every record is checked as Load checks it, in one pass over the
    // bytes where they lie: a damaged tree is refused whole, before any
    // search can name one of its records. The same pass sees whether every
    // parent comes before its children (as a build saves them), which
    // rules out loops; only a tree saved otherwise has its chains walked.
    bool sound = true, ordered = true;
    for (uint32_t i = 0; i < records && sound; ++i)
    {
        const uint8_t* at = saved + uint64_t(i) * m_nRecordBytes;
        const uint32_t parent = LoadLE32(at);
        const WChar* name = nullptr;
        sound = (parent == cUIMax || parent < records) &&
                SavedName(LoadLE32(at + 4), LoadLE32(at + 8), name);
        // A loop of several records needs at least one parent with a higher index than its child,
        // so an ordered tree has none. A record that is its own parent passes, and Reach ends its
        // walk there as at a root.
        ordered = ordered && (parent == cUIMax || parent <= i);
    }
    if (!sound || (!ordered && !SavedRecordsFormATree(saved, m_nRecordBytes, records)))
        return refuse();
    m_nSavedWords = words;
    m_pRecords = saved;
    m_nStates = records;
    m_keeper = std::move(keeper);
    m_nSize = records;
    m_nSizeMax = records;
    used = pos + uint64_t(records) * m_nRecordBytes;
    // Stored last with release order, so a GetWord that sees false also sees the record pointer
    // and the counts set above.
    m_bAllRead.store(records == 0, std::memory_order_release);
    return true;
}

// Copies one record without looking at its ancestors. The caller holds the lock, and the saved
// pool or m_dict must be ready for SavedName.
bool Index2FileOnDemand::ReadRecord(uint32_t record)
{
    const uint8_t* at = m_pRecords + uint64_t(record) * m_nRecordBytes;
    const uint32_t parent = LoadLE32(at);
    if (parent != cUIMax && parent >= m_nStates)
        return false;
    const WChar* name = nullptr;
    if (!SavedName(LoadLE32(at + 4), LoadLE32(at + 8), name))
        return false;
    m_store.Parent(record) = parent;
    m_store.Name(record) = name;
    uint32_t* dest = m_store.Words(record);
    // The saved tree and the store may differ in word count; only the words both have are copied.
    const uint32_t n = std::min(m_nSavedWords, m_store.GetWordCount());
    for (uint32_t j = 0; j < n; ++j)
        dest[j] = LoadLE32(at + 12 + size_t(j) * 4);
    // The state changes after the words are in place, so a GetWord that no longer sees kUnread
    // finds them in the store.
    SetState(record, kRead);
    return true;
}

// Walks up until a root or a record known to be sound, then gives the whole walk one verdict. For
// 5 under 3 under 0, with 0 already sound, it copies 5 and 3 and marks both sound; had 3 been
// marked damaged before, 5 would be cleared and marked damaged too.
bool Index2FileOnDemand::Reach(uint32_t record)
{
    // An index outside the saved records is no damage; it is left to the base class.
    if (m_bAllRead.load(std::memory_order_relaxed) || record >= m_nStates)
        return true;
    const uint8_t first = StateOf(record);
    if (first == kSound)
        return true;
    if (first == kDamaged)
        return false;
    m_walk.clear();
    bool ok = true;
    for (uint32_t r = record;;)
    {
        const uint8_t state = StateOf(r);
        if (state == kSound)
            break;
        // A chain that meets a damaged record, or itself, never ends well.
        if (state == kDamaged || state == kWalking || (state == kUnread && !ReadRecord(r)))
        {
            // A record that has just failed to read is not on the walk yet and is added so that
            // the loop below clears and marks it. A damaged one was cleared earlier, and a walking
            // one is already on the list.
            if (state == kUnread)
                m_walk.push_back(r);
            ok = false;
            break;
        }
        m_walk.push_back(r);
        // This mark is what stops a loop: with 4 under 6 and 6 under 4, the walk meets 4 again as
        // kWalking, and both end up damaged.
        SetState(r, kWalking);
        const uint32_t up = m_store.GetParent(r);
        if (up == cUIMax || up == r)
            break;
        r = up;
    }
    for (uint32_t r : m_walk)
    {
        if (!ok)
            m_store.ClearRecord(r);
        SetState(r, ok ? kSound : kDamaged);
    }
    if (!ok)
        MarkDamaged();
    return ok;
}

bool Index2FileOnDemand::LoadRecords(const uint32_t* records, size_t count)
{
    std::lock_guard lock(m_cs);
    bool ok = true;
    // A failure does not stop the loop, so the sound records after it are still copied. The result
    // is also false when damage was found earlier in a record outside this list.
    for (size_t i = 0; i < count; ++i)
        if (!Reach(records[i]))
            ok = false;
    return ok && !m_bDamaged;
}

bool Index2FileOnDemand::LoadAll()
{
    std::lock_guard lock(m_cs);
    if (m_bAllRead.load(std::memory_order_relaxed))
        return !m_bDamaged;
    // The pool is read now; every record is read again so that its name
    // points into it (the saved bytes stay, for names handed out before).
    const bool again = m_bPoolInPlace;
    if (m_bPoolInPlace)
    {
        MemoryInStream pool(m_pSavedPool, m_nSavedPoolBytes);
        // Cleared before the records are read, so that SavedName looks names up in m_dict instead
        // of the saved blocks.
        m_bPoolInPlace = false;
        if (!m_dict.Load(pool))
            MarkDamaged();
    }
    for (uint32_t r = 0; r < m_nStates; ++r)
    {
        const uint8_t state = StateOf(r);
        // Records copied earlier are read again when the pool was in place, except damaged ones,
        // which stay empty. This undoes no SetWord, because SetWord calls LoadAll before it
        // writes.
        if ((state == kUnread || (again && state != kDamaged)) && !ReadRecord(r))
        {
            m_store.ClearRecord(r);
            SetState(r, kDamaged);
            MarkDamaged();
        }
    }
    // Load refuses a tree with any record damaged or any loop of parents;
    // the records read here stand as they are, and the tree says so.
    if (!m_bDamaged && !RecordsFormATree())
        MarkDamaged();
    // The states stay for readers of words that looked before; nothing
    // consults them from here on.
    m_bAllRead.store(true, std::memory_order_release);
    return !m_bDamaged;
}

void Index2FileOnDemand::Clear()
{
    std::lock_guard lock(m_cs);
    Index2File::Clear();
    Drop();
    m_bDamaged = false;
}

bool Index2FileOnDemand::Load(ByteInStream& in)
{
    std::lock_guard lock(m_cs);
    // The saved bytes are let go first: the base loader fills the store itself, and with
    // m_bAllRead set an override it calls does not go back to them.
    Drop();
    m_bDamaged = false;
    return Index2File::Load(in);
}

void Index2FileOnDemand::ApplyRemap(uint32_t first)
{
    // The result is not used: a tree found damaged is still remapped, its damaged records taking
    // part as empty ones. Save is the operation that refuses such a tree.
    LoadAll();
    Index2File::ApplyRemap(first);
}

bool Index2FileOnDemand::Save(ByteOutStream& out)
{
    // A damaged tree is not written as if it were whole.
    return LoadAll() && Index2File::Save(out);
}

void Index2FileOnDemand::Reserve(uint32_t extra)
{
    LoadAll();
    Index2File::Reserve(extra);
}

void Index2FileOnDemand::Compact(uint32_t* map)
{
    // Compacting renumbers the records, while a saved record is found by its original index, so
    // none may still be unread.
    LoadAll();
    Index2File::Compact(map);
}

uint32_t Index2FileOnDemand::GetParent(uint32_t record)
{
    std::lock_guard lock(m_cs);
    // The result is not needed, since a damaged record has been cleared and the base class answers
    // from the empty one. The lock covers both calls.
    Reach(record);
    return Index2File::GetParent(record);
}

WString Index2FileOnDemand::GetResourcePath(uint32_t record)
{
    std::lock_guard lock(m_cs);
    // Reach brings in the ancestors as well, so the base class can follow the parents in the store
    // up to the root.
    Reach(record);
    return Index2File::GetResourcePath(record);
}

bool Index2FileOnDemand::GetPathNames(uint32_t record, std::vector<const WChar*>& names)
{
    std::lock_guard lock(m_cs);
    Reach(record);
    return Index2File::GetPathNames(record, names);
}

int Index2FileOnDemand::CompareParentPaths(uint32_t a, uint32_t b)
{
    std::lock_guard lock(m_cs);
    Reach(a);
    // When the two chains share ancestors, this walk stops at the first one the call above marked
    // sound.
    Reach(b);
    return Index2File::CompareParentPaths(a, b);
}

int Index2FileOnDemand::ComparePaths(uint32_t a, uint32_t b)
{
    std::lock_guard lock(m_cs);
    Reach(a);
    Reach(b);
    return Index2File::ComparePaths(a, b);
}

WString Index2FileOnDemand::GetResourceNameText(uint32_t record)
{
    std::lock_guard lock(m_cs);
    Reach(record);
    return Index2File::GetResourceNameText(record);
}

void Index2FileOnDemand::SetResourceName(uint32_t record, const WString& name)
{
    LoadAll();
    Index2File::SetResourceName(record, name);
}

// While the pool is in place the pointer leads into the saved bytes. It holds as long as they do,
// and Clear, Load and another Open release the keeper.
const WChar* Index2FileOnDemand::GetResourceName(uint32_t record)
{
    std::lock_guard lock(m_cs);
    Reach(record);
    return Index2File::GetResourceName(record);
}

bool Index2FileOnDemand::HasName(uint32_t record)
{
    std::lock_guard lock(m_cs);
    Reach(record);
    return Index2File::HasName(record);
}

int Index2FileOnDemand::CompareNames(uint32_t a, uint32_t b)
{
    std::lock_guard lock(m_cs);
    Reach(a);
    Reach(b);
    return Index2File::CompareNames(a, b);
}

int Index2FileOnDemand::CompareExtensions(uint32_t a, uint32_t b)
{
    std::lock_guard lock(m_cs);
    Reach(a);
    Reach(b);
    return Index2File::CompareExtensions(a, b);
}

uint32_t Index2FileOnDemand::FindResourceByPath(const WString& path)
{
    // A path gives no record index to start Reach from, so the whole tree is read before the
    // search.
    LoadAll();
    return Index2File::FindResourceByPath(path);
}

uint32_t Index2FileOnDemand::SetItem(const WChar* name, uint32_t parent)
{
    // An append has already come through BeforeNewName, and this then returns at once; a direct
    // call needs it.
    LoadAll();
    return Index2File::SetItem(name, parent);
}

uint32_t Index2FileOnDemand::SetItemAt(const WChar* name, uint32_t record, uint32_t parent)
{
    LoadAll();
    return Index2File::SetItemAt(name, record, parent);
}

// Takes no lock: the saved bytes do not change, and the acquire loads pair with the release stores
// in Open, SetState and LoadAll.
uint32_t Index2FileOnDemand::GetWord(uint32_t record, uint8_t word) const
{
    if (!m_bAllRead.load(std::memory_order_acquire) && record < m_nStates &&
        StateOf(record) == kUnread)
    {
        // The saved word itself: what the store would hold once read.
        const uint8_t* at = m_pRecords + uint64_t(record) * m_nRecordBytes;
        // A record saved without a name gives 0 whatever its saved words hold.
        if (LoadLE32(at + 4) == cUIMax && LoadLE32(at + 8) == cUIMax)
            return 0;
        // With 3 words saved and 5 in the store, word 4 was never saved and gives 0; with 5 saved
        // and 3 in the store, word 4 has no place there and gives 0 too.
        if (word >= m_store.GetWordCount() || word >= m_nSavedWords)
            return 0;
        return LoadLE32(at + 12 + size_t(word) * 4);
    }
    return Index2File::GetWord(record, word);
}

bool Index2FileOnDemand::SetWord(uint32_t record, uint32_t value, uint8_t word)
{
    // A value put in the store of an unread record would be passed over by GetWord and overwritten
    // by a later ReadRecord, so everything is read first.
    LoadAll();
    return Index2File::SetWord(record, value, word);
}

uint64_t Index2FileOnDemand::CountZeroWords() const
{
    // Counting is const for the caller but needs the store filled, hence the cast; no record's
    // saved values change.
    const_cast<Index2FileOnDemand*>(this)->LoadAll();
    return Index2File::CountZeroWords();
}

uint64_t Index2FileOnDemand::CountZeroHalfWords() const
{
    const_cast<Index2FileOnDemand*>(this)->LoadAll();
    return Index2File::CountZeroHalfWords();
}

uint64_t Index2FileOnDemand::CountZeroBytes() const
{
    const_cast<Index2FileOnDemand*>(this)->LoadAll();
    return Index2File::CountZeroBytes();
}

void Index2FileOnDemand::ClearFrom(uint32_t first)
{
    // A record cleared while still unread would be filled from its saved bytes again by the next
    // Reach.
    LoadAll();
    Index2File::ClearFrom(first);
}

void Index2FileOnDemand::CompactNamed(uint32_t* ids, uint32_t count)
{
    // The records get new numbers here as well, so the saved positions must no longer be needed.
    LoadAll();
    Index2File::CompactNamed(ids, count);
}
