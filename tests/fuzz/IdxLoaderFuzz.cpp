// libFuzzer target for the .idx loader: every input is mounted as an index
// (header, tree, term dictionary, segment mode) and, when it mounts,
// searched with queries that reach the directory, the posting lists of
// every kind, both intersections and the empty-query listing, and every
// row's path is built. Nothing may crash, hang or allocate without bound.
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/IndexSource.h"
#include "kestrin/search/SSearch_N.h"
#include "kestrin/tree/Index2FileBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One searcher for the whole run, as a job reuses its buffers between
    // searches; Clear unmounts what the last input mounted.
    static SSearch_N search(0, WString(), false);
    search.Clear();
    search.SetMaxMissing(0);
    ResultStructure result;
    search.SetResultHolder(&result);
    if (!search.MountSource(std::make_unique<IndexMemorySource>(data, size), u"/fuzz.idx"))
        return 0;
    static const char* const queries[] = {"a", "ab", "abc", "abcd", "needle in the haystack", ""};
    for (uint32_t missing : {0u, 2u})
    {
        search.SetMaxMissing(missing);
        for (const char* q : queries)
            search.Search(q);
    }
    WString path;
    for (uint32_t r = 1; r < result.GetResult() && r < 4096; ++r)
        result.GetResourcePath(path, r);
    search.Clear();
    return 0;
}
