// Interning of wide strings: Dictionary2 returns one pooled copy per distinct
// text, so equal texts share one pointer. The copies live in a StringManager;
// the lookup, set4Str, keeps one red-black tree (RBTreeB) per string length.
// A read-only dictionary drops its lookup and keeps only the pool, whose
// pointers stay valid; switching back rebuilds the lookup from the pool. A
// loaded dictionary rebuilds its lookup only when a string is first added,
// so trees that are loaded to be read never pay for it.
//
// No locks: the owner serialises every call that adds strings or switches
// the read-only state.
#pragma once

#include "base/ByteStream.h"
#include "base/MemoryCounter.h"
#include "base/StringManager.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <map>
#include <vector>

// The hash that orders tree keys: SuperFastHash over the text's UTF-16LE bytes.
uint32_t HashStringBytes(const WChar* text, uint32_t length);

// One tree node. Keys point into the pool; the top bit of the last word is
// the colour (set = red), the low 31 bits the key's hash.
struct RBNodeB
{
    RBNodeB* left;
    RBNodeB* right;
    RBNodeB* parent;
    const WChar* key;
    uint32_t hashAndColour;
};

// A red-black tree of keys that all have the same length. Nodes come from
// chunks that are freed together; there is no removal.
class RBTreeB
{
public:
    RBTreeB() : RBTreeB(0, 1) {}
    RBTreeB(uint32_t length, uint32_t chunkSize);
    virtual ~RBTreeB();
    RBTreeB(RBTreeB&& other) noexcept;
    RBTreeB& operator=(RBTreeB&&) = delete;
    RBTreeB(const RBTreeB&) = delete;
    RBTreeB& operator=(const RBTreeB&) = delete;

    void Clear();
    // The stored key equal to key (length() characters), or null; parent gets
    // the node under which the key would be inserted.
    const WChar* Find(const WChar* key, RBNodeB*& parent) const;
    // Hangs key under parent as Find handed it back.
    void Insert(const WChar* key, RBNodeB* parent);

    uint32_t GetLength() const { return m_nLength; }
    uint32_t GetCount() const { return m_nCount; }

private:
    friend class set4Str;
    friend class Dictionary2;
    const WChar* FindHashed(const WChar* key, uint32_t hash, RBNodeB*& parent) const;
    void InsertHashed(const WChar* key, uint32_t hash, RBNodeB* parent);
    int Compare(const WChar* key, uint32_t hash, const RBNodeB* node) const;
    RBNodeB* NewNode();
    void RotateLeft(RBNodeB* x);
    void RotateRight(RBNodeB* x);
    void FixUp(RBNodeB* z);
    void FreeChunks();

    uint32_t m_nLength;
    uint32_t m_nCount = 0;
    RBNodeB* m_pRoot;
    uint32_t m_nChunkSize;
    std::vector<RBNodeB*> m_chunks;
    RBNodeB* m_pNextFree = nullptr;
    RBNodeB* m_pChunkEnd = nullptr;
};

// Strings bucketed by length: bucket i holds the strings of i characters,
// longer ones go to trees made on demand in an overflow map.
class set4Str : public IMemoryCounter
{
public:
    static constexpr uint32_t kBucketChunkSize = 100000;
    static constexpr uint32_t kOverflowChunkSize = 256;

    set4Str() = default;
    void Init(uint32_t bucketCount);
    void Clear();
    // The stored pointer equal to the text, or null; tree and parent tell
    // where the text would go.
    const WChar* Find(const WChar* text, uint32_t length, RBTreeB*& tree, RBNodeB*& parent);
    // Inserts the given pointer itself when the text is missing; returns the
    // stored pointer.
    const WChar* FindOrAdd(const WChar* text, uint32_t length);

    // The lookup is not counted: owners report their pools only.
    size_t GetDataMemoryUsage() const override { return 0; }
    uint32_t GetBucketCount() const { return static_cast<uint32_t>(m_buckets.size()); }

private:
    friend class Dictionary2;
    RBTreeB& TreeFor(uint32_t length);

    std::vector<RBTreeB> m_buckets;
    std::map<uint32_t, RBTreeB> m_overflow;
};

class Dictionary2 : public IMemoryCounter
{
public:
    static constexpr uint32_t kBucketCount = 1024;

    explicit Dictionary2(uint32_t poolBlockSize = StringManager::kDefaultBlockSize);
    ~Dictionary2() override;

    // The pooled copy of the text: the same pointer for the same text while
    // the dictionary is writable. Null when the pool cannot hold the text.
    const WChar* AddString(const WChar* text, size_t length);
    const WChar* AddString(WStringView text) { return AddString(text.data(), text.size()); }

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const { return m_bReadOnly; }

    // The pool in its stream layout, then one byte: 1 when read-only. Some
    // strings may go to the stream as others (StringManager::Save).
    bool Save(ByteOutStream& out, const StringManager::Replacements& replaced = {}) const;
    // False (and an empty writable dictionary) when the stream is refused.
    bool Load(ByteInStream& in);

    size_t GetDataMemoryUsage() const override;
    const StringManager& GetPool() const { return m_pool; }

private:
    // The lookup: open addressing over the pooled strings, with each one's
    // hash and length kept in its slot so that a probe rarely reads text.
    // A tree per length cost a cache miss per level on every added name.
    struct LookupSlot
    {
        const WChar* key;
        uint32_t hash;
        uint32_t length;
    };
    void RebuildLookup();
    void ClearLookup();
    // The pooled copy of the text, or null with slot naming where it goes.
    const WChar* LookupFind(const WChar* text, uint32_t length, uint32_t hash, size_t& slot) const;
    void LookupInsert(size_t slot, const WChar* key, uint32_t length, uint32_t hash);
    // Room for one more key, doubling the table while it is three parts full.
    void LookupReserve();

    bool m_bReadOnly = false;
    // The lookup does not yet hold the pool's strings.
    bool m_bLookupStale = false;
    StringManager m_pool;
    std::vector<LookupSlot> m_lookup;
    size_t m_nLookupCount = 0;
};
