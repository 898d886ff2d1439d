/*
 * Gives each distinct word a dense id, counted from 0 in order of first appearance. AddWord looks
 * the word up in a chained hash table and, if it is new, stores its text in m_pool and links a
 * node into both its bucket and the list of all nodes. Save writes the pool and then the place of
 * each term in it.
 */
#include "kestrin/TermDictionary.h"

#include "base/ByteStream.h"
#include "base/LogManager.h"
#include "base/SuperFastHash.h"
#include "base/Types.h"
#include "kestrin/IndexPrimes.h"

#include <algorithm>
#include <cstring>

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
    // The first m_nBuckets nodes live in the m_pNodes array, later ones are allocated singly. The
    // list follows id order, so the single nodes start right after the last array element.
    if (m_nSize > m_nBuckets)
    {
        Node* n = m_pNodes[m_nBuckets - 1].m_pListNext;
        while (n)
        {
            Node* following = n->m_pListNext;
            delete n;
            n = following;
        }
    }
    delete[] m_ppBuckets;
    delete[] m_pNodes;
    delete[] m_ppTerms;
}

TermDictionary& TermDictionary::GetInstance()
{
    static TermDictionary instance;
    return instance;
}

uint32_t TermDictionary::AddWord(const unsigned char* word, uint32_t length)
{
    // Longer words are cut, so words that agree in their first kChunkSize - 1 bytes share an id.
    length = std::min(length, kChunkSize - 1);
    if (m_nSize == m_nSizeMax)
    {
        // Only the pointer array moves; the ids and the stored text stay as they are.
        const uint32_t grown = m_nSizeMax + kTermsStep;
        auto** terms = new const char*[grown]();
        std::copy(m_ppTerms, m_ppTerms + m_nSize, terms);
        delete[] m_ppTerms;
        m_ppTerms = terms;
        m_nSizeMax = grown;
    }
    VARKEL_ASSERT(m_nSize <= m_nSizeMax);
    const auto* text = reinterpret_cast<const char*>(word);
    const uint32_t bucket = SuperFastHash(word, length) % m_nBuckets;
    // The mapped text has no 0 inside a word, so a stored word equals this
    // one when its first length bytes match and its terminator follows.
    for (Node* n = m_ppBuckets[bucket]; n; n = n->m_pNext)
    {
        if (std::memcmp(n->m_pWord, text, length) == 0 && n->m_pWord[length] == 0)
            return n->m_nId;
    }
    const char* stored = m_pool.AddString(text, length);
    Node* n = m_nSize < m_nBuckets ? &m_pNodes[m_nSize] : new Node();
    n->m_pWord = stored;
    n->m_nId = m_nSize;
    n->m_pNext = m_ppBuckets[bucket];
    m_ppBuckets[bucket] = n;
    n->m_pListNext = nullptr;
    if (m_pTail)
        m_pTail->m_pListNext = n;
    else
        m_pHead = n;
    m_pTail = n;
    m_ppTerms[m_nSize] = stored;
    return m_nSize++;
}

bool TermDictionary::Save(ByteOutStream& out) const
{
    if (!m_pool.Save(out) || !out.WriteUInt32(m_nSize))
        return false;
    for (uint32_t id = 0; id < m_nSize; ++id)
    {
        // A pair of cUIMax values marks a term without a place in the pool.
        uint32_t chunk = cUIMax, offset = cUIMax;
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
