/*
 * Keeps a word list in which a term id is the index into m_ppTerms, while hash chains lead from a
 * word back to its id. AddWord looks a word up, copies a new one into the string pool and lets
 * Insert link a node to that copy. The first nodes come from a preallocated array and later ones
 * from the heap, with one list joining them for cleanup. Load rebuilds the terms and chains over
 * the saved pool text, so the nodes and terms are valid only as long as that pool content.
 */
#include "kestrin/counting/TermDictionary.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/SuperFastHash.h"
#include "base/Types.h"
#include "kestrin/counting/IndexPrimes.h"

#include <algorithm>
#include <cstring>
#include <functional>

TermDictionary::TermDictionary()
{
    m_pool.Init(kChunkSize);
    m_nBuckets = GetIndexBucketCount(100000, true);
    m_ppBuckets = new Node*[m_nBuckets]();
    m_pNodes = new Node[m_nBuckets]();
    m_nSizeMax = 100000;
    m_ppTerms = new const char*[m_nSizeMax]();
}

TermDictionary::~TermDictionary()
{
    // Must come before the node array is deleted, because the walk also passes through the nodes
    // in it.
    FreeExtraNodes();
    delete[] m_ppBuckets;
    delete[] m_pNodes;
    delete[] m_ppTerms;
}

void TermDictionary::FreeExtraNodes()
{
    // Origin is told by address, as the list mixes array and heap nodes. std::less gives a total
    // order even for pointers into unrelated allocations, which the built-in comparison does not
    // promise.
    const std::less<const Node*> before;
    for (Node* n = m_pHead; n;)
    {
        Node* following = n->m_pListNext;
        if (before(n, m_pNodes) || !before(n, m_pNodes + m_nBuckets))
            delete n;
        n = following;
    }
}

TermDictionary& TermDictionary::GetInstance()
{
    static TermDictionary instance;
    return instance;
}

uint32_t TermDictionary::FindWord(const unsigned char* word, uint32_t length) const
{
    // The same cut as in AddWord, so an overlong word hashes and compares like its stored form.
    length = std::min(length, kChunkSize - 1);
    const auto* text = reinterpret_cast<const char*>(word);
    const uint32_t bucket = SuperFastHash(word, length) % m_nBuckets;
    // The mapped text has no 0 inside a word, so a stored word equals this
    // one when its first length bytes match and its terminator follows;
    // strncmp stops at a shorter stored word's terminator and never reads
    // past it.
    for (const Node* n = m_ppBuckets[bucket]; n; n = n->m_pNext)
    {
        if (std::strncmp(n->m_pWord, text, length) == 0 && n->m_pWord[length] == 0)
            return n->m_nId;
    }
    return cUIMax;
}

void TermDictionary::Reserve(uint32_t capacity)
{
    if (capacity <= m_nSizeMax)
        return;
    auto** terms = new const char*[capacity]();
    // Only the pointers move; the words stay where the pool put them. Entries from m_nSize on
    // start as null.
    std::copy(m_ppTerms, m_ppTerms + m_nSize, terms);
    delete[] m_ppTerms;
    m_ppTerms = terms;
    m_nSizeMax = capacity;
}

void TermDictionary::Insert(const char* word, uint32_t length, uint32_t id)
{
    const uint32_t bucket =
        SuperFastHash(reinterpret_cast<const unsigned char*>(word), length) % m_nBuckets;
    // The slot index is the term count, so a wordless term met by Load leaves its slot unused.
    Node* n = m_nSize < m_nBuckets ? &m_pNodes[m_nSize] : new Node();
    n->m_pWord = word;
    n->m_nId = id;
    n->m_pNext = m_ppBuckets[bucket];
    m_ppBuckets[bucket] = n;
    n->m_pListNext = nullptr;
    if (m_pTail)
        m_pTail->m_pListNext = n;
    else
        m_pHead = n;
    m_pTail = n;
    m_ppTerms[m_nSize] = word;
    ++m_nSize;
}

uint32_t TermDictionary::AddWord(const unsigned char* word, uint32_t length)
{
    length = std::min(length, kChunkSize - 1);
    // Room is made before the lookup, so a full table grows even when the word is already known:
    // at 100000 terms the capacity becomes 110000.
    if (m_nSize == m_nSizeMax)
        Reserve(m_nSizeMax + kTermsStep);
    VARKEL_ASSERT(m_nSize <= m_nSizeMax);
    const uint32_t found = FindWord(word, length);
    if (found != cUIMax)
        return found;
    const char* stored = m_pool.AddString(reinterpret_cast<const char*>(word), length);
    Insert(stored, length, m_nSize);
    return m_nSize - 1;
}

void TermDictionary::Reset()
{
    // Needs the list intact, so it runs before the head is cleared. Array nodes need no wiping
    // because Insert sets each field again.
    FreeExtraNodes();
    std::fill(m_ppBuckets, m_ppBuckets + m_nBuckets, nullptr);
    m_pHead = m_pTail = nullptr;
    m_nSize = 0;
}

bool TermDictionary::Load(ByteInStream& in)
{
    // Drops the nodes that point into the old pool text before the pool is loaded anew.
    Reset();
    auto refuse = [this]
    {
        Reset();
        m_pool.Clear();
        return false;
    };
    uint32_t count = 0;
    if (!m_pool.Load(in) || !in.ReadUInt32(count))
        return refuse();
    const uint64_t remaining = in.GetRemaining();
    // Each entry takes 12 bytes, so a count the stream cannot hold is refused before Reserve
    // allocates for it. The 64-bit product cannot wrap; a stream of unknown length skips this
    // test.
    if (remaining != ByteInStream::kUnknownRemaining && uint64_t(count) * 12 > remaining)
        return refuse();
    Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t id = 0, chunk = 0, offset = 0;
        if (!in.ReadUInt32(id) || !in.ReadUInt32(chunk) || !in.ReadUInt32(offset) || id != i)
            return refuse();
        if (chunk == cUIMax && offset == cUIMax)
        {
            // A term without a word keeps its id; nothing can find it.
            m_ppTerms[m_nSize++] = nullptr;
            continue;
        }
        if (chunk >= m_pool.GetChunkCount())
            return refuse();
        const uint32_t used = m_pool.GetChunkUsed(chunk);
        if (offset >= used)
            return refuse();
        const char* word = m_pool.GetChunk(chunk) + offset;
        // The search is bounded by the chunk's used bytes, so a word lacking its terminator is
        // refused instead of being read past the end.
        const void* end = std::memchr(word, 0, used - offset);
        if (!end)
            return refuse();
        Insert(word, uint32_t(static_cast<const char*>(end) - word), i);
    }
    return true;
}

bool TermDictionary::Save(ByteOutStream& out) const
{
    if (!m_pool.Save(out) || !out.WriteUInt32(m_nSize))
        return false;
    for (uint32_t id = 0; id < m_nSize; ++id)
    {
        uint32_t chunk = cUIMax, offset = cUIMax;
        // A null term keeps the cUIMax pair. A word the pool cannot locate is reported and saved
        // the same way, which keeps later ids in sequence.
        if (m_ppTerms[id] && !m_pool.Locate(m_ppTerms[id], chunk, offset))
        {
            ReportAssertionA("nShift < m_nSize", "StringManagerA", __LINE__);
            chunk = offset = cUIMax;
        }
        if (!out.WriteUInt32(id) || !out.WriteUInt32(chunk) || !out.WriteUInt32(offset))
            return false;
    }
    return true;
}
