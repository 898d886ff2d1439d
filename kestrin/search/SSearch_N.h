// SSearch_N: the search through one or more index files. It answers a text
// query from the indexes alone, without touching the indexed files.
//
// The job drives it in this order: construct, Clear, SetIndexFiles,
// SetResultHolder, MountIndexes, SetMaxMissing (the tolerance for missing
// symbols), Search with the query in the ANSI code page, then its own
// sorting of the rows.
//
// Mounting hands each index's resource tree to the result holder, which
// owns it from then on and names the rows by it. Search counts the query
// with each index's kind and in the segment mode the index was built in,
// runs the intersection of SSearchBase over each index in mount order and
// adds one block of rows per index. A query that counts to no symbol (an
// empty one) lists every record of every index, unscored.
//
// A damaged index (MountedIndex.h says what is checked) is passed over with
// a logged message, at mount or when a posting list it holds turns out
// damaged; the others are still searched. GetMessages keeps the messages
// of the last mount and search.
#pragma once

#include "base/Types.h"
#include "kestrin/counting/SymbolsMapper.h"
#include "kestrin/search/SSearchBase.h"

#include <memory>
#include <string>
#include <vector>

class IndexSource;
class MountedIndex;
class ResourceIdxInfoI;

class SSearch_N : public SSearchBase
{
public:
    // The mapper context is that of the job (the query's separators are
    // shortened as the indexed text's were); the charset and the file-name
    // flag belong to the job's filters and are kept for it.
    SSearch_N(uint32_t mapperContext, const WString& defaultCharset, bool processFileNames);
    ~SSearch_N() override;

    // Unmounts every index and forgets the holder (the trees stay with it).
    void Clear();
    // A path that starts with "./" (or ".\") is taken relative to the
    // program's folder. True when the list is not empty.
    bool SetIndexFiles(const std::vector<WString>& paths);
    void SetResultHolder(ResultStructure* holder) override;
    // Mounts every path set, in order; an index that cannot be opened or
    // is damaged is skipped with a message.
    void MountIndexes() override;
    // Mounts one index read from source; name is its path. False, with a
    // message, when it is refused.
    bool MountSource(std::unique_ptr<IndexSource> source, const WString& name);
    bool Search(const std::string& query) override;

    uint32_t GetMountedCount() const { return uint32_t(m_vecIndexes.size()); }
    const std::vector<WString>& GetIndexFiles() const { return m_vecPaths; }
    const std::vector<WString>& GetMessages() const { return m_vecMessages; }
    const WString& GetDefaultCharset() const { return m_strDefaultCharset; }
    bool GetProcessFileNames() const { return m_bProcessFileNames; }

private:
    struct Mounted;

    void Skip(const WString& name, const WString& reason);
    ResourceIdxInfoI* CounterOf(uint8_t kind);

    WString m_strDefaultCharset;
    bool m_bProcessFileNames;
    std::vector<std::unique_ptr<Mounted>> m_vecIndexes;
    std::vector<WString> m_vecPaths;
    std::vector<WString> m_vecMessages;
    // The query is in the ANSI code page, which has no charset name: the
    // default mapper serves it, with the job's mapper context.
    DEFAULT m_mapper;
    // The query's counter object per kind, made on first need.
    std::unique_ptr<ResourceIdxInfoI> m_counters[6];
};
