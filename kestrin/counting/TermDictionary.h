// TermDictionary: the process-wide word list of the word-counting index
// kind. Every word met in mapped text gets a term id, from 0 upward in the
// order of first meeting, never reused while the process runs. The words
// live in a StringManagerA; a chained hash table (bucketed by SuperFastHash
// of the word's bytes) finds them. The index writer saves the dictionary.
//
// No lock: only one thread may count words at a time.
//
// Saved form: the pool's stream, u32 T, then T entries of three u32: term
// id, chunk index of the word and its byte offset in that chunk (cUIMax,
// cUIMax for a term without a word).
//
// A searching process reads the dictionary saved in an index (Load) and
// looks the query's words up in it (FindWord), so that they get the ids the
// index was built with.
#pragma once

#include "kestrin/counting/StringManagerA.h"

#include <cstdint>

class ByteInStream;
class ByteOutStream;

class TermDictionary
{
public:
    static constexpr uint32_t kChunkSize = 100000;
    static constexpr uint32_t kTermsStep = 10000;

    TermDictionary();
    ~TermDictionary();
    TermDictionary(const TermDictionary&) = delete;
    TermDictionary& operator=(const TermDictionary&) = delete;

    static TermDictionary& GetInstance();

    // The word's term id, adding the word when new. A word longer than a
    // chunk can hold is cut to that length first.
    uint32_t AddWord(const unsigned char* word, uint32_t length);
    // The word's term id, cUIMax when the dictionary lacks it.
    uint32_t FindWord(const unsigned char* word, uint32_t length) const;
    bool Save(ByteOutStream& out) const;
    // Replaces the whole dictionary with a saved one; false, and the
    // dictionary left empty, when the stream is cut short or breaks the
    // format (ids out of order, a word reference outside the pool or without
    // its terminator).
    bool Load(ByteInStream& in);

    uint32_t GetCount() const { return m_nSize; }
    uint32_t GetCapacity() const { return m_nSizeMax; }
    // The word of a term id (0-terminated), null when out of range.
    const char* GetWord(uint32_t id) const { return id < m_nSize ? m_ppTerms[id] : nullptr; }
    const StringManagerA& GetPool() const { return m_pool; }
    uint32_t GetBucketCount() const { return m_nBuckets; }

private:
    // Empties the dictionary; the buckets and the node pool stay.
    void Reset();
    // Deletes the nodes allocated beyond the pool.
    void FreeExtraNodes();
    void Insert(const char* word, uint32_t length, uint32_t id);
    void Reserve(uint32_t capacity);

    struct Node
    {
        const char* m_pWord;
        uint32_t m_nId;
        Node* m_pNext;
        Node* m_pListNext;
    };

    StringManagerA m_pool;
    uint32_t m_nBuckets = 0;
    Node** m_ppBuckets = nullptr;
    Node* m_pNodes = nullptr; // pool of m_nBuckets nodes
    Node* m_pHead = nullptr;
    Node* m_pTail = nullptr;
    const char** m_ppTerms = nullptr;
    uint32_t m_nSizeMax = 0;
    uint32_t m_nSize = 0;
};
