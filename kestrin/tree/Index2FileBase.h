// The resource tree: every resource a walk meets, as (parent, name, words).
//
// Spiders add records (AddResource for a start path or a listed item,
// AddPath for a name that holds several components, as inside archives);
// processors reserve named blocks of the per-record words (AllocateBlock)
// and keep their per-resource values there (times and sizes, checksums, the
// index writer's totals). Names are interned in one pool, so equal names
// cost one copy. The tree can be put into processing order (PrepareRemap,
// SetRemap, ApplyRemap), compacted, saved and loaded.
//
// '/' is the only separator: AddResource and AddPath cut only at '/', and
// GetResourcePath joins the names with '/'. A root keeps its whole start
// path as its name ("/home/u" for "/home/u/"), so paths rebuild exactly.
//
// Index2File is the implementation, with its word count n (1 to 99) chosen
// at run time by CreateIndex2File.
#pragma once

#include "base/Dictionary2.h"
#include "base/Types.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

class ByteOutStream;
class ByteInStream;

class Index2FileBase
{
public:
    struct Block
    {
        uint32_t m_nStart = cUIMax;
        uint32_t m_nLen = 0;
    };

    explicit Index2FileBase(uint32_t poolBlockSize);
    virtual ~Index2FileBase();
    Index2FileBase(const Index2FileBase&) = delete;
    Index2FileBase& operator=(const Index2FileBase&) = delete;

    virtual size_t GetMemoryUsage() const { return GetDataMemoryUsage() + 4; }
    virtual size_t GetDataMemoryUsage() const;

    virtual void Clear() = 0;
    virtual uint32_t GetSymbolCount() const = 0;
    virtual void ApplyRemap(uint32_t first) = 0;
    // Writes the tree; a name that is a whole address goes without its
    // password (StripUrlPassword), the tree in memory keeps it.
    virtual bool Save(ByteOutStream& out) = 0;
    // False, with the tree left empty, when the input is not a valid tree.
    virtual bool Load(ByteInStream& in) = 0;
    virtual void Reserve(uint32_t extra) = 0;
    virtual uint32_t GetCapacity() const = 0;
    // Moves the named records to the front; map (capacity entries, or null)
    // receives old index -> new index for them, cUIMax for the others.
    virtual void Compact(uint32_t* map) = 0;
    virtual uint32_t GetParent(uint32_t record) = 0;
    virtual WString GetResourcePath(uint32_t record) = 0;
    virtual bool GetPathNames(uint32_t record, std::vector<const WChar*>& names) = 0;
    virtual int CompareParentPaths(uint32_t a, uint32_t b) = 0;
    virtual int ComparePaths(uint32_t a, uint32_t b) = 0;
    virtual WString GetResourceNameText(uint32_t record) = 0;
    virtual void SetResourceName(uint32_t record, const WString& name) = 0;
    virtual const WChar* GetResourceName(uint32_t record) = 0;
    virtual bool HasName(uint32_t record) = 0;
    virtual int CompareNames(uint32_t a, uint32_t b) = 0;
    virtual int CompareExtensions(uint32_t a, uint32_t b) = 0;
    virtual uint32_t FindResourceByPath(const WString& path) = 0;
    // Fills record m_nSize (the caller increments m_nSize).
    virtual uint32_t SetItem(const WChar* name, uint32_t parent) = 0;
    virtual uint32_t SetItemAt(const WChar* name, uint32_t record, uint32_t parent) = 0;
    virtual uint32_t GetWord(uint32_t record, uint8_t word) const = 0;
    virtual bool SetWord(uint32_t record, uint32_t value, uint8_t word) = 0;
    virtual bool SetLastWord(uint32_t value, uint8_t word) = 0;
    virtual uint64_t CountZeroWords() const = 0;
    virtual uint64_t CountZeroHalfWords() const = 0;
    virtual uint64_t CountZeroBytes() const = 0;
    virtual void ClearFrom(uint32_t first) = 0;
    // Renumbers the named records densely and rewrites ids through the map.
    virtual void CompactNamed(uint32_t* ids, uint32_t count) = 0;

    // Building. The Add operations and SetResourceAt hold the tree's lock.
    uint32_t AddEmptyResource(const WString& path, uint32_t parent);
    uint32_t AddResource(const WString& name, uint32_t parent);
    uint32_t AddPath(const WString& path, uint32_t parent);
    uint32_t AddResourceName(const WString& name, uint32_t parent);
    void SetResourceAt(const WString& name, uint32_t record, uint32_t parent);
    uint32_t AddRecords(uint32_t count);
    void PrepareRemap();
    uint32_t SetRemap(uint32_t record, uint32_t newPlace);
    bool HasRemap() const { return m_pRIdxReMapper != nullptr; }
    uint32_t AllocateBlock(const WString& name, uint32_t words);
    Block GetBlock(const WString& name) const;
    // Case-insensitive three-way comparison of two names: collation while the
    // tree is small, folded character codes from 10,000 records on.
    int CompareText(const WChar* a, const WChar* b) const;

    uint32_t GetSize() const { return m_nSize; }
    uint32_t GetSizeMax() const { return m_nSizeMax; }
    uint32_t GetSymbolsUsed() const { return m_nSymbols; }
    const WString& GetSourcePath() const { return m_strSourcePath; }
    void SetSourcePath(const WString& path) { m_strSourcePath = path; }

protected:
    // Called before a name is added to the pool: a tree that reads its
    // records on demand reads them all (and its pool) first.
    virtual void BeforeNewName() {}
    const WChar* Intern(const WString& name);
    // A new record at m_nSize, growing the store when full; cUIMax when it
    // could not be made.
    uint32_t AppendRecord(const WChar* name, size_t length, uint32_t parent);

    mutable std::recursive_mutex m_cs;
    Dictionary2 m_dict;
    uint32_t m_nSize = 0;
    uint32_t m_nSizeMax = 0;
    std::unique_ptr<uint32_t[]> m_pRIdxReMapper;
    std::map<WString, Block> m_mapBlocks;
    uint32_t m_nSymbols = 0;
    WString m_strSourcePath;
};

// n from 2 to 99 gives that many words per record; 0 and 1 give 1; above
// 99 gives null. The caller owns the tree.
Index2FileBase* CreateIndex2File(uint8_t words);
