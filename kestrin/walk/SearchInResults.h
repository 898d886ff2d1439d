// SearchInResults: the spider of a search inside an earlier result. The job
// chooses it for the start path "SearchResults" and hands it the earlier
// ResultStructure; it then walks the files that the result's rows name
// (through one ResourceEnumFileList, "*?file_list"), so the processor sees
// exactly those files again, read from the disk.
//
// Without a result it walks its start paths instead: a path inside an
// archive (or an archive itself) through the archive's enumerator, a path
// ending in ':' as the file it names, and the rest through the file list.
//
// SearchInResultsFactory makes it; it accepts only the path
// "SearchResults" and is registered above the generic factory.
#pragma once

#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/SpiderProcessorFactory.h"

class ResultStructure;

class SearchInResults : public SpiderProcessor
{
public:
    explicit SearchInResults(ParamsHolder* params) : SpiderProcessor(params) {}

    // Replaces the start paths and forgets the result structure.
    bool SetStartPaths(const std::vector<WString>& paths) override;
    // The earlier result to walk (borrowed; null walks the start paths).
    void SetResultStructure(ResultStructure* result) { m_pResultStructure = result; }
    ResultStructure* GetResultStructure() const { return m_pResultStructure; }
    bool Run(int32_t depth) override;

private:
    // Walks an archive start path; false when no enumerator serves it.
    bool WalkContainer(const WString& path, int32_t depth, bool& walked);

    ResultStructure* m_pResultStructure = nullptr;
};

class SearchInResultsFactory : public SpiderProcessorFactory
{
public:
    static constexpr const char16_t* kStartPath = u"SearchResults";

    SearchInResultsFactory() { m_nPriority = 10; }
    SpiderProcessor* Create(ParamsHolder* params) override;
    void GetName(WString& name) const override { name = u"SearchInResultsFactory"; }
    bool Accepts(const WString& path) const override;
    SpiderProcessorFactory* Clone() const override;
};
