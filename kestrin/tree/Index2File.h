// The resource tree with its records: Index2FileBase over a
// PlaceResourceManager of n words per record.
#pragma once

#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/tree/PlaceResourceManager.h"

class Index2File : public Index2FileBase
{
public:
    static constexpr uint32_t kMaxWords = 99;

    Index2File(uint32_t words, uint32_t poolBlockSize);
    ~Index2File() override;

    size_t GetDataMemoryUsage() const override;

    void Clear() override;
    uint32_t GetSymbolCount() const override { return m_store.GetWordCount(); }
    void ApplyRemap(uint32_t first) override;
    bool Save(ByteOutStream& out) override;
    bool Load(ByteInStream& in) override;
    void Reserve(uint32_t extra) override;
    uint32_t GetCapacity() const override { return m_store.GetCapacity(); }
    void Compact(uint32_t* map) override;
    uint32_t GetParent(uint32_t record) override;
    WString GetResourcePath(uint32_t record) override;
    bool GetPathNames(uint32_t record, std::vector<const WChar*>& names) override;
    int CompareParentPaths(uint32_t a, uint32_t b) override;
    int ComparePaths(uint32_t a, uint32_t b) override;
    WString GetResourceNameText(uint32_t record) override;
    void SetResourceName(uint32_t record, const WString& name) override;
    const WChar* GetResourceName(uint32_t record) override;
    bool HasName(uint32_t record) override;
    int CompareNames(uint32_t a, uint32_t b) override;
    int CompareExtensions(uint32_t a, uint32_t b) override;
    uint32_t FindResourceByPath(const WString& path) override;
    uint32_t SetItem(const WChar* name, uint32_t parent) override;
    uint32_t SetItemAt(const WChar* name, uint32_t record, uint32_t parent) override;
    uint32_t GetWord(uint32_t record, uint8_t word) const override;
    bool SetWord(uint32_t record, uint32_t value, uint8_t word) override;
    bool SetLastWord(uint32_t value, uint8_t word) override;
    uint64_t CountZeroWords() const override;
    uint64_t CountZeroHalfWords() const override;
    uint64_t CountZeroBytes() const override;
    void ClearFrom(uint32_t first) override;
    void CompactNamed(uint32_t* ids, uint32_t count) override;

protected:
    // The saved tree up to its records: the named blocks, the symbol count,
    // the name pool, then the record and word counts; false when damaged or
    // when the stream cannot hold that many records.
    bool ReadSavedHead(ByteInStream& in, uint32_t& records, uint32_t& words);
    // Its parts: the named blocks and the symbol count; after the pool,
    // the record and word counts.
    bool ReadSavedBlocks(ByteInStream& in);
    bool ReadSavedCounts(ByteInStream& in, uint32_t& records, uint32_t& words);
    // The pooled name a saved record names by block and offset: null for
    // the no-name mark (cUIMax, cUIMax); false for a place outside the used
    // part of the pool.
    bool NameAt(uint32_t block, uint32_t offset, const WChar*& name) const;
    // Every parent chain of the first m_nSize records ends at a root.
    bool RecordsFormATree() const;
    // The same of count saved records, stride bytes apart, each starting
    // with its parent (already checked to lie inside the tree).
    static bool SavedRecordsFormATree(const uint8_t* records, uint64_t stride, uint32_t count);

    PlaceResourceManager m_store;

private:
    // The record and its named ancestors, nearest first; stops at a root, at
    // a record that is its own parent, and after as many steps as there are
    // records (so a damaged chain cannot loop).
    void CollectChain(uint32_t record, bool withSelf, std::vector<uint32_t>& chain) const;
    int CompareChains(std::vector<uint32_t>& a, std::vector<uint32_t>& b) const;
    int ComparePathsFrom(uint32_t a, uint32_t b, bool withSelf);
    // Names, or their extensions; a record without a name sorts first.
    int CompareNamesBy(uint32_t a, uint32_t b, bool extensions) const;
    template <class F> void ForEachNamedRecord(F&& f) const;
    // Sums zerosIn(word) over every word of every named record.
    template <class F> uint64_t CountOverWords(F&& zerosIn) const;

    std::vector<uint32_t> m_chain1;
    std::vector<uint32_t> m_chain2;
    WString m_strPath;
};
