// One .idx file opened for searching (the layout is in SIndexB_O.h).
//
// Mount reads and checks the header (a known kind, a posting bit count the
// decoder handles, positions in order and inside the file, a directory of
// whole 16-byte entries), the tree's word count, for the word kind the saved
// term dictionary, and the segment mode; a file damaged there is refused
// whole, with a message. The resource tree is made empty at mount and opened
// by LoadTree when a search first needs records (a search whose query the
// index cannot hold reads no tree at all): its head and name pool are read
// and checked, it must end where the header says and carry the "IndexB_O"
// block of symbol totals; a tree refused then stays empty and every search
// of the index fails with the reason. Its records stay in the file (mapped)
// and are read as the search needs them: LoadRecords reads and checks the
// hits and their ancestors, LoadAllRecords every record, as the listing of
// every record needs. A damaged record fails the search that reaches it,
// and every later one.
//
// The directory is not loaded: a search finds the entries of its query's
// symbols in one sequential pass over it (FindEntries), which costs less
// than building a table of every symbol when an index is mounted for one
// query, and needs no memory beyond the query's (a file's directory is read
// through a small buffer; bytes already in memory are looked at in place).
// Each entry found is checked against the file and the tree before it is
// used, and ReadList reads one posting list.
#pragma once

#include "base/Types.h"
#include "kestrin/search/IndexSource.h"

#include <cstdint>
#include <memory>
#include <vector>

class Index2FileBase;
class Index2FileOnDemand;
class TermDictionary;

struct IndexDirectoryEntry
{
    uint32_t m_nSymbol = 0;
    // Resources whose postings the list holds; 0 for a symbol without list.
    uint32_t m_nResources = 0;
    uint32_t m_nBytes = 0;
    uint32_t m_nPos = cUIMax;
};

class MountedIndex
{
public:
    static constexpr uint32_t kHeaderSize = 31;
    static constexpr uint32_t kEntrySize = 16;
    // The largest posting bit count: the count rides in the low bits of a
    // posting's first byte.
    static constexpr uint32_t kMaxBits = 7;

    MountedIndex();
    ~MountedIndex();
    MountedIndex(const MountedIndex&) = delete;
    MountedIndex& operator=(const MountedIndex&) = delete;

    // False, with GetError(), when the file is damaged; nothing is kept then.
    bool Mount(std::unique_ptr<IndexSource> source);
    const WString& GetError() const { return m_strError; }
    void SetError(const WString& error) { m_strError = error; }

    uint8_t GetKind() const { return m_nKind; }
    uint8_t GetBits() const { return m_nBits; }
    uint32_t GetSegmentMode() const { return m_nSegmentMode; }
    uint32_t GetDirectoryCount() const { return (m_nTreePos - m_nDirectoryPos) / kEntrySize; }
    // The tree, owned by the index until ReleaseTree hands it on; empty until
    // LoadTree succeeds.
    Index2FileBase* GetTree() const;
    // Opens the tree on the first call; false, with GetError(), when the
    // tree is damaged (then on every call).
    bool LoadTree();
    // After LoadTree: reads the records and their ancestors, or every
    // record; false, with GetError(), when one is damaged.
    bool LoadRecords(const uint32_t* records, uint32_t count);
    bool LoadAllRecords();
    Index2FileBase* ReleaseTree();
    // The record word that holds a resource's symbol total.
    uint8_t GetTotalWord() const { return m_nTotalWord; }
    // The word kind's saved dictionary, else null.
    const TermDictionary* GetTermDictionary() const { return m_pTerms.get(); }

    // entries[i] receives the first directory entry of symbols[i] (symbols
    // in any order, repeats allowed); a symbol the directory lacks, or one
    // left out of the lists, gets 0 resources. False, with GetError(), when
    // the directory cannot be read or a found entry does not fit: a list
    // outside the posting area or more resources than list bytes.
    bool FindEntries(const uint32_t* symbols, uint32_t count, IndexDirectoryEntry* entries);
    // The list's bytes into buffer, which holds at least entry.m_nBytes
    // (a checked entry's list lies inside the file, so a buffer grown for
    // it is bounded by the file's size).
    bool ReadList(const IndexDirectoryEntry& entry, uint8_t* buffer);

private:
    bool Refuse(const WString& reason);
    bool CheckEntry(IndexDirectoryEntry& entry);

    enum class TreeState
    {
        NotLoaded,
        Loaded,
        Failed
    };

    std::unique_ptr<IndexSource> m_pSource;
    std::unique_ptr<Index2FileOnDemand> m_pOwnedTree;
    Index2FileOnDemand* m_pTree = nullptr;
    std::unique_ptr<TermDictionary> m_pTerms;
    WString m_strError;
    uint8_t m_nKind = 0;
    uint8_t m_nBits = 0;
    uint8_t m_nTotalWord = 0;
    uint32_t m_nTableSize = 0;
    uint32_t m_nDirectoryPos = kHeaderSize;
    uint32_t m_nTreePos = kHeaderSize;
    uint32_t m_nTermsPos = kHeaderSize;
    uint32_t m_nSegmentMode = 0;
    TreeState m_treeState = TreeState::NotLoaded;
};
