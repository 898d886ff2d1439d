// varkel-bench copy [--move] [--layout N] [--answer yes|no|append|cancel]
//                   TARGET PATH...
//
// Copies (or moves) the paths into TARGET as the file manager's copy job
// does: the engine's walk reads every resource whole through the "Bytes
// Filter" and the copy hook writes it, with times, rights, owner and streams.
// The base source folder is the folder of the first path. A target that
// exists is answered from --answer (default yes), once for all. Errors are
// answered as a headless job answers them (Abort). The counts go to
// standard output, the time to standard error.
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/CopyDataI.h"
#include "kestrin/FilterNone.h"
#include "kestrin/FiltersManager.h"
#include "kestrin/IResourceProcessor.h"
#include "kestrin/Index2FileBase.h"
#include "kestrin/ResourceEnumAbstractFactory.h"
#include "kestrin/ResourceEnumFile.h"
#include "kestrin/ResourceEnumFolder.h"
#include "kestrin/SpiderProcessor.h"
#include "platform/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// The file manager's answer to an existing target, given once for all.
class ScriptedAnswerCopy : public CopyDataI
{
public:
    explicit ScriptedAnswerCopy(int32_t answer) : m_answer(answer) {}

    bool AskOverwrite() override
    {
        const bool exists = TargetExists();
        if (exists && !m_bForAll)
        {
            m_nToDoTask = m_answer;
            m_bForAll = true;
        }
        else if (!m_bForAll)
            m_nToDoTask = ToDoOverwrite;
        return exists;
    }

private:
    int32_t m_answer;
};

// Takes every block and keeps nothing: a copy job reads all it copies.
class ReadAllProcessor : public IResourceProcessor
{
public:
    void Clear() override {}
    bool ModifiesData() override { return false; }
    bool NeedsContent() override { return true; }
    void BeginResource() override {}
    void SetResourceSize(uint64_t) override {}
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
    bool IsReady() override { return true; }
    void SetDataStream(DataStreamI*) override {}
    void EndResource() override {}
    void DetachDataStream() override {}
    void BeginWalk(uint32_t) override {}
    bool ResourceDone(uint32_t, uint32_t, bool) override { return true; }
    void EndWalk() override {}
    void SetIndex2File(Index2FileBase* tree) override { m_pTree = tree; }
    Index2FileBase* GetIndex2File() override { return m_pTree; }
    void GetName(WString& name) override { name = u"ReadAll"; }
    uint32_t GetBlockSize() override { return 0; }
    int32_t GetBlockStart() override { return -1; }
    bool WritesIndex() override { return false; }

private:
    Index2FileBase* m_pTree = nullptr;
};

int Usage()
{
    std::fprintf(stderr, "usage: varkel-bench copy [--move] [--layout 0|1|2] "
                         "[--answer yes|no|append|cancel] TARGET PATH...\n");
    return 2;
}

bool ParseAnswer(const char* text, int32_t& answer)
{
    const struct
    {
        const char* name;
        int32_t value;
    } answers[] = {{"yes", CopyDataI::ToDoOverwrite},
                   {"no", CopyDataI::ToDoSkip},
                   {"append", CopyDataI::ToDoAppend},
                   {"cancel", CopyDataI::ToDoCancel}};
    for (const auto& a : answers)
        if (std::strcmp(text, a.name) == 0)
        {
            answer = a.value;
            return true;
        }
    return false;
}
} // namespace

int RunCopy(const std::vector<std::string>& args)
{
    bool move = false;
    int32_t layout = CopyDataI::LayoutMirror;
    int32_t answer = CopyDataI::ToDoOverwrite;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--move")
            move = true;
        else if (args[i] == "--layout" && i + 1 < args.size())
            layout = std::atoi(args[++i].c_str());
        else if (args[i] == "--answer" && i + 1 < args.size())
        {
            if (!ParseAnswer(args[++i].c_str(), answer))
                return Usage();
        }
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2 || layout < 0 || layout > 2)
        return Usage();

    // The walk and the copy take absolute paths.
    const WString here = GetCurrentFolder();
    auto absolute = [&](const std::string& arg)
    {
        WString path = Utf8ToWide(arg);
        if (path.empty() || path[0] != u'/')
            path = here + path;
        CanonicalizePath(path);
        return path.empty() ? WString(u"/") : path;
    };
    std::vector<WString> paths;
    for (size_t i = 1; i < rest.size(); ++i)
        paths.push_back(absolute(rest[i]));
    ScriptedAnswerCopy copy(answer);
    copy.m_nLayout = layout;
    copy.m_bKeepSource = !move;
    copy.m_nSecurityMode = CopyDataI::SecuritySource;
    copy.m_nSourceItems = uint32_t(paths.size());
    WString from = GetPathFolder(paths[0]);
    copy.SetFolderFrom(from.empty() && paths[0][0] == u'/' ? WString(u"/") : from);
    copy.SetFolderTo(absolute(rest[0]));

    StopFlag stop;
    copy.m_pStopEnum = &stop;
    ResourceEnumFolderFactory folders;
    ResourceEnumFileFactory files;
    ResourceEnumAbstractFactory registry;
    registry.RegisterFactory(u"*?folder", &folders);
    registry.RegisterFactory(u"*?file", &files);
    FiltersManager filters;
    filters.m_nMode = FiltersManager::ModeBytes;
    filters.RegisterExtension(u"*", GetFilterBits());
    filters.SetStopEnum(&stop);
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    ParamsHolder params;
    params.Add(&copy);

    const auto start = std::chrono::steady_clock::now();
    bool walked;
    {
        SpiderProcessor spider(&params);
        spider.m_pProcessor = new ReadAllProcessor;
        spider.m_pFiltersManager = &filters;
        spider.m_pResourceEnumAbstractFactory = &registry;
        spider.m_pStopEnum = &stop;
        spider.SetIndex2File(tree.get());
        spider.SetStartPaths(paths);
        walked = spider.Run(-1);
    }
    copy.CompleteFolders();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%s %llu files, %llu bytes\n", move ? "moved" : "copied",
                static_cast<unsigned long long>(copy.m_nCopiedFiles),
                static_cast<unsigned long long>(copy.m_nCopiedBytes));
    std::fprintf(stderr, "copy: %.3f s\n", seconds);
    return walked && !stop.IsStopRequested() ? 0 : 1;
}
