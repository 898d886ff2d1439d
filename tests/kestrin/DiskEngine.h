// The engine set up as a job sets it up for folders on the disk: a walk
// runner with the folder and file enumerators and every file through the
// Bytes Filter. Walk runs a spider with a processor into a tree; Scan runs the search
// without an index as the search job does; BuildIndex makes an index file
// of a folder the way the index job does.
#pragma once

#include "kestrin/filters/FilterNone.h"
#include "kestrin/index/SIndexB_O.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/search/RPSearchEnum.h"
#include "kestrin/tree/Index2FileBase.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "kestrin/walk/SpiderProcessor.h"
#include "kestrin/walk/WalkRunner.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class DiskEngine
{
public:
    DiskEngine()
    {
        m_runner.m_registry.RegisterFactory(u"*?folder", &m_folders);
        m_runner.m_registry.RegisterFactory(u"*?file", &m_files);
        m_runner.m_filters.RegisterExtension(u"*", GetFilterBits());
    }

    // BeginWalk (sizeHint), the spider's run, EndWalk.
    void Walk(SpiderProcessor& spider, IResourceProcessor& processor, Index2FileBase* tree,
              uint32_t sizeHint = 0)
    {
        EXPECT_TRUE(m_runner.RunSpider(spider, processor, tree, sizeHint));
    }

    void Walk(const std::string& start, IResourceProcessor& processor, Index2FileBase* tree,
              uint32_t sizeHint = 0)
    {
        EXPECT_TRUE(m_runner.Walk({Utf8ToWide(start)}, processor, tree, sizeHint));
    }

    // The search without an index for the query, walked by the spider into
    // a new tree of the result.
    void Scan(ResultStructure& into, const std::string& query, SpiderProcessor& spider,
              bool matchCase = false, bool wholeWord = false)
    {
        RPSearchEnum search;
        search.SetQuery(query, matchCase, wholeWord, 0);
        Index2FileBase* tree = CreateIndex2File(1);
        into.AddIndex2File(tree);
        search.SetResultHolder(&into);
        search.SetFlushPosition(into.GetResult());
        Walk(spider, search, tree);
        search.FlushResults();
    }

    // Builds tmp/idx/NAME of the folder tmp/FOLDER; answers its path.
    std::string BuildIndex(const TempTree& tmp, const std::string& folder, const std::string& name,
                           uint8_t kind, uint32_t context = 0)
    {
        SIndexB_O writer;
        const bool four = kind == 4;
        IndexBuildOptions options;
        options.kind = kind;
        options.tableSize = four ? 222163 : 201403;
        options.nBits = four ? 2 : 3;
        options.tempFolder = Utf8ToWide(tmp.Path("work"));
        writer.Init(options);
        writer.SetIndexFileName(Utf8ToWide(name));
        EXPECT_TRUE(writer.SetIndexPath(Utf8ToWide(tmp.Path("idx"))));
        std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
        writer.SetMapperContext(context);
        Walk(tmp.Path(folder), writer, tree.get(), 1000619);
        EXPECT_TRUE(writer.Succeeded());
        return tmp.Path("idx/" + name);
    }

    ResourceEnumFolderFactory m_folders;
    ResourceEnumFileFactory m_files;
    WalkRunner m_runner;
};
