/*
 * Interns wide strings: AddString hashes the text, probes an open-addressing table and, on a miss,
 * copies the text into the pool and records the new pointer. The table can be rebuilt from the
 * pool, so it is dropped in the read-only state and only marked stale by a load. The same hash
 * orders the red-black trees that set4Str keeps by text length; these hold the caller's own
 * pointers, and Dictionary2's searches do not go through them.
 */
#include "base/Dictionary2.h"

#include "base/LogManager.h"
#include "base/SuperFastHash.h"
#include "platform/LargeMemory.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>

namespace
{
constexpr uint32_t kRed = 0x80000000u;
constexpr uint32_t kHashMask = 0x7FFFFFFFu;

// One black sentinel stands for every empty child and empty root of every
// tree. Insertion only ever reads it, so trees on different threads may share it.
RBNodeB g_nil = {&g_nil, &g_nil, &g_nil, nullptr, 0};
RBNodeB* const kNil = &g_nil;

inline bool IsRed(const RBNodeB* n)
{
    return (n->hashAndColour & kRed) != 0;
}
inline void SetRed(RBNodeB* n)
{
    n->hashAndColour |= kRed;
}
inline void SetBlack(RBNodeB* n)
{
    n->hashAndColour &= kHashMask;
}
} // namespace

uint32_t HashStringBytes(const WChar* text, uint32_t length)
{
    if (!text || length == 0)
        return 0;
    // The hash is of the UTF-16LE bytes; on a little-endian host these are the
    // bytes in memory.
    static_assert(std::endian::native == std::endian::little, "hash expects a little-endian host");
    return SuperFastHash(text, size_t(length) * 2);
}

RBTreeB::RBTreeB(uint32_t length, uint32_t chunkSize)
    : m_nLength(length), m_pRoot(kNil), m_nChunkSize(chunkSize == 0 ? 1 : chunkSize)
{
}

RBTreeB::~RBTreeB()
{
    FreeChunks();
}

// Nodes point to one another and to the sentinel, not to the tree object, so taking over the chunk
// list moves the whole tree. The source is left empty but usable.
RBTreeB::RBTreeB(RBTreeB&& other) noexcept
    : m_nLength(other.m_nLength), m_nCount(other.m_nCount), m_pRoot(other.m_pRoot),
      m_nChunkSize(other.m_nChunkSize), m_chunks(std::move(other.m_chunks)),
      m_pNextFree(other.m_pNextFree), m_pChunkEnd(other.m_pChunkEnd)
{
    other.m_chunks.clear();
    other.m_nCount = 0;
    other.m_pRoot = kNil;
    other.m_pNextFree = other.m_pChunkEnd = nullptr;
}

// Leaves m_pRoot pointing into freed memory; Clear resets it afterwards.
void RBTreeB::FreeChunks()
{
    for (RBNodeB* chunk : m_chunks)
        ::operator delete(chunk);
    m_chunks.clear();
    m_pNextFree = m_pChunkEnd = nullptr;
}

void RBTreeB::Clear()
{
    FreeChunks();
    m_pRoot = kNil;
    m_nCount = 0;
}

// Reads the texts only when the hashes are equal. The tie-break goes by raw bytes, not characters:
// U+0100 (bytes 00 01) sorts before U+0041 (41 00). The hash must already be masked to 31 bits.
int RBTreeB::Compare(const WChar* key, uint32_t hash, const RBNodeB* node) const
{
    const uint32_t nodeHash = node->hashAndColour & kHashMask;
    if (hash != nodeHash)
        return hash < nodeHash ? -1 : 1;
    return std::memcmp(key, node->key, size_t(m_nLength) * 2);
}

const WChar* RBTreeB::FindHashed(const WChar* key, uint32_t hash, RBNodeB*& parent) const
{
    parent = nullptr;
    RBNodeB* node = m_pRoot;
    while (node != kNil)
    {
        const int c = Compare(key, hash, node);
        if (c == 0)
            return node->key;
        parent = node;
        node = c < 0 ? node->left : node->right;
    }
    return nullptr;
}

const WChar* RBTreeB::Find(const WChar* key, RBNodeB*& parent) const
{
    return FindHashed(key, HashStringBytes(key, m_nLength) & kHashMask, parent);
}

RBNodeB* RBTreeB::NewNode()
{
    if (m_pNextFree == m_pChunkEnd)
    {
        // Raw storage: a chunk's pages are touched only as its nodes are used.
        auto* chunk = static_cast<RBNodeB*>(::operator new(sizeof(RBNodeB) * m_nChunkSize));
        // Until the list holds the chunk nothing else owns it, so a failed push_back must free it
        // here.
        try
        {
            m_chunks.push_back(chunk);
        }
        catch (...)
        {
            ::operator delete(chunk);
            throw;
        }
        m_pNextFree = chunk;
        m_pChunkEnd = chunk + m_nChunkSize;
    }
    return m_pNextFree++;
}

void RBTreeB::Insert(const WChar* key, RBNodeB* parent)
{
    InsertHashed(key, HashStringBytes(key, m_nLength) & kHashMask, parent);
}

// The parent must come from a search that missed, with no insertion since: a null parent makes the
// new node the root, and rotations can change where the key belongs.
void RBTreeB::InsertHashed(const WChar* key, uint32_t hash, RBNodeB* parent)
{
    // Allocating comes first, so an exception here leaves the tree as it was.
    RBNodeB* z = NewNode();
    z->left = z->right = kNil;
    z->parent = parent ? parent : kNil;
    z->key = key;
    z->hashAndColour = hash | kRed;
    if (!parent)
        m_pRoot = z;
    else if (Compare(key, hash, parent) < 0)
        parent->left = z;
    else
        parent->right = z;
    FixUp(z);
    ++m_nCount;
}

void RBTreeB::RotateLeft(RBNodeB* x)
{
    RBNodeB* y = x->right;
    x->right = y->left;
    // Without this test the rotation would write to the sentinel that other trees share.
    if (y->left != kNil)
        y->left->parent = x;
    y->parent = x->parent;
    if (x->parent == kNil)
        m_pRoot = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

void RBTreeB::RotateRight(RBNodeB* x)
{
    RBNodeB* y = x->left;
    x->left = y->right;
    if (y->right != kNil)
        y->right->parent = x;
    y->parent = x->parent;
    if (x->parent == kNil)
        m_pRoot = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

void RBTreeB::FixUp(RBNodeB* z)
{
    // The root is black, so a red parent always has a real grandparent.
    while (IsRed(z->parent))
    {
        RBNodeB* p = z->parent;
        RBNodeB* g = p->parent;
        if (p == g->left)
        {
            RBNodeB* uncle = g->right;
            if (IsRed(uncle))
            {
                // Recolouring keeps the black count on every path, but g may now clash with a red
                // parent, so the loop goes on from there.
                SetBlack(p);
                SetBlack(uncle);
                SetRed(g);
                z = g;
                continue;
            }
            if (z == p->right)
            {
                // Turns an inner grandchild outward first. With hashes 10, 5, 7, this rotation
                // lifts 7 above 5; then 7 turns black, 10 red, and the right rotation makes 7 the
                // root.
                z = p;
                RotateLeft(z);
                p = z->parent;
            }
            SetBlack(p);
            SetRed(g);
            RotateRight(g);
        }
        else
        {
            RBNodeB* uncle = g->left;
            if (IsRed(uncle))
            {
                SetBlack(p);
                SetBlack(uncle);
                SetRed(g);
                z = g;
                continue;
            }
            if (z == p->left)
            {
                z = p;
                RotateRight(z);
                p = z->parent;
            }
            SetBlack(p);
            SetRed(g);
            RotateLeft(g);
        }
    }
    // A first node arrives red, and recolouring can climb to the root.
    SetBlack(m_pRoot);
}

void set4Str::Init(uint32_t bucketCount)
{
    Clear();
    m_buckets.reserve(bucketCount);
    for (uint32_t i = 0; i < bucketCount; ++i)
        m_buckets.emplace_back(i, kBucketChunkSize);
}

void set4Str::Clear()
{
    std::vector<RBTreeB>().swap(m_buckets);
    m_overflow.clear();
}

// Makes the tree for a long text even when the caller only searches. After Init(1024), length 1023
// uses the last bucket and 1024 the map. Map entries do not move as others are added, so the
// reference stays good until Clear.
RBTreeB& set4Str::TreeFor(uint32_t length)
{
    if (length < m_buckets.size())
        return m_buckets[length];
    return m_overflow.try_emplace(length, length, kOverflowChunkSize).first->second;
}

const WChar* set4Str::Find(const WChar* text, uint32_t length, RBTreeB*& tree, RBNodeB*& parent)
{
    tree = &TreeFor(length);
    return tree->Find(text, parent);
}

// The key stored on a miss is text itself, so its characters must stay alive and unchanged as long
// as the tree is used.
const WChar* set4Str::FindOrAdd(const WChar* text, uint32_t length)
{
    RBTreeB& tree = TreeFor(length);
    const uint32_t hash = HashStringBytes(text, length) & kHashMask;
    RBNodeB* parent = nullptr;
    if (const WChar* found = tree.FindHashed(text, hash, parent))
        return found;
    tree.InsertHashed(text, hash, parent);
    return text;
}

Dictionary2::Dictionary2(uint32_t poolBlockSize)
{
    m_pool.Init(poolBlockSize);
}

Dictionary2::~Dictionary2()
{
    m_pool.Clear();
}

namespace
{
constexpr size_t kFirstLookupSize = 256;
// Smaller tables come from reused heap memory more often than not.
constexpr size_t kPrefaultFrom = 64 * 1024;

// Multiplies to spread the hash and takes the upper half of the product: hash 1 gives 0x9E3779B9,
// slot 0xB9 (185) in a table of 256.
inline size_t LookupHome(uint32_t hash, size_t mask)
{
    return size_t((uint64_t(hash) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

void Dictionary2::ClearLookup()
{
    std::vector<LookupSlot>().swap(m_lookup);
    m_nLookupCount = 0;
}

// Probes forward, wrapping at the end, until the text or a free slot turns up. Without a free slot
// a miss would loop forever; calling LookupReserve first ensures there is one. The slot it names
// is good only until the table is resized.
const WChar* Dictionary2::LookupFind(const WChar* text, uint32_t length, uint32_t hash,
                                     size_t& slot) const
{
    const size_t mask = m_lookup.size() - 1;
    for (size_t i = LookupHome(hash, mask);; i = (i + 1) & mask)
    {
        const LookupSlot& s = m_lookup[i];
        if (!s.key)
        {
            slot = i;
            return nullptr;
        }
        if (s.hash == hash && s.length == length &&
            (length == 0 || std::memcmp(s.key, text, size_t(length) * 2) == 0))
            return s.key;
    }
}

void Dictionary2::LookupInsert(size_t slot, const WChar* key, uint32_t length, uint32_t hash)
{
    m_lookup[slot] = LookupSlot{key, hash, length};
    ++m_nLookupCount;
}

// Runs before LookupFind, because growing moves the keys. A table of 256 takes 192 of them (192 *
// 4 = 256 * 3); room for one more doubles it to 512. Sizes stay powers of two, which the masks
// rely on.
void Dictionary2::LookupReserve()
{
    if (!m_lookup.empty() && (m_nLookupCount + 1) * 4 <= m_lookup.size() * 3)
        return;
    std::vector<LookupSlot> old;
    old.swap(m_lookup);
    const size_t size = old.empty() ? kFirstLookupSize : old.size() * 2;
    // Every page of a new table is written at once: faulted in by one call
    // they cost the walking thread far less than a fault each.
    if (size * sizeof(LookupSlot) >= kPrefaultFrom)
    {
        // Reserving fixes the storage, so the assign below writes to the very pages faulted in
        // here.
        m_lookup.reserve(size);
        PrefaultMemory(m_lookup.data(), size * sizeof(LookupSlot));
    }
    m_lookup.assign(size, LookupSlot{nullptr, 0, 0});
    const size_t mask = m_lookup.size() - 1;
    for (const LookupSlot& s : old)
    {
        if (!s.key)
            continue;
        size_t i = LookupHome(s.hash, mask);
        // The old keys are distinct, so the first free slot will do without comparing texts.
        while (m_lookup[i].key)
            i = (i + 1) & mask;
        m_lookup[i] = s;
    }
}

const WChar* Dictionary2::AddString(const WChar* text, size_t length)
{
    VARKEL_ASSERT(!m_bReadOnly);
    // Longer than any block: the pool would refuse it anyway.
    if (length > UINT32_MAX - 1 || (text == nullptr && length > 0))
        return nullptr;
    const auto len = static_cast<uint32_t>(length);
    if (m_bLookupStale)
        RebuildLookup();
    LookupReserve();
    const uint32_t hash = HashStringBytes(text, len);
    size_t slot = 0;
    if (const WChar* found = LookupFind(text, len, hash, slot))
        return found;
    // Adding to the pool does not touch the table, so slot still holds. If the pool refuses the
    // text, nothing is recorded.
    const WChar* pooled = m_pool.AddString(text, length);
    if (pooled)
        LookupInsert(slot, pooled, len, hash);
    return pooled;
}

// Turning writable rebuilds the table at once. Asking for the state already held does nothing, so
// a table left stale by Load waits for AddString.
void Dictionary2::SetReadOnly(bool readOnly)
{
    if (readOnly == m_bReadOnly)
        return;
    m_bReadOnly = readOnly;
    if (readOnly)
    {
        ClearLookup();
        m_bLookupStale = false;
    }
    else
        RebuildLookup();
}

// Reads each block as texts separated by zero characters: "ab", 0, "cd", 0 gives keys at offsets 0
// and 3, both of length 2. The keys are the pool's own pointers, so they match those handed out
// before.
void Dictionary2::RebuildLookup()
{
    m_bLookupStale = false;
    ClearLookup();
    const uint32_t blockSize = m_pool.GetBlockSize();
    for (size_t b = 0; b < m_pool.GetBlockCount(); ++b)
    {
        const WChar* block = m_pool.GetBlock(b);
        uint32_t i = 0;
        while (i < blockSize)
        {
            if (block[i] == 0)
            {
                ++i;
                continue;
            }
            const uint32_t start = i;
            while (i < blockSize && block[i] != 0)
                ++i;
            // A text pooled twice keeps its first copy, as adding it would.
            const uint32_t length = i - start;
            const uint32_t hash = HashStringBytes(block + start, length);
            LookupReserve();
            size_t slot = 0;
            if (!LookupFind(block + start, length, hash, slot))
                LookupInsert(slot, block + start, length, hash);
        }
    }
}

bool Dictionary2::Save(ByteOutStream& out, const StringManager::Replacements& replaced) const
{
    return m_pool.Save(out, replaced) && out.WriteUInt8(m_bReadOnly ? 1 : 0);
}

bool Dictionary2::Load(ByteInStream& in)
{
    uint8_t readOnly = 0;
    if (!m_pool.Load(in) || !in.ReadUInt8(readOnly))
    {
        m_pool.Clear();
        m_bReadOnly = false;
        m_bLookupStale = false;
        ClearLookup();
        return false;
    }
    m_bReadOnly = readOnly != 0;
    // The old table does not describe the loaded pool. A read-only dictionary needs no new one, so
    // only a writable one is marked stale.
    ClearLookup();
    m_bLookupStale = !m_bReadOnly;
    return true;
}

size_t Dictionary2::GetDataMemoryUsage() const
{
    return m_pool.GetDataMemoryUsage();
}
