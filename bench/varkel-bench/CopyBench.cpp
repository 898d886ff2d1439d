// varkel-bench copy [--move] [--layout N] [--answer yes|no|append|cancel]
//                   TARGET PATH...
//
// Copies (or moves) the paths into TARGET as the file manager's copy job
// does: the engine's walk takes every resource whole through the "Bytes
// Filter" and the copy hook writes it, with times, rights, owner and streams.
// Nothing looks at the bytes, so plain files go from file to file in the
// kernel (copy_file_range); --read-along gives the walk a processor that
// reads every block, as a copy that is also searched would.
// The base source folder is the folder of the first path. A target that
// exists is answered from --answer (default yes), once for all. Errors are
// answered as a headless job answers them (Abort). The counts go to
// standard output, the time to standard error.
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "bench/varkel-bench/BenchJob.h"
#include "bench/varkel-bench/Commands.h"
#include "kestrin/copy/CopyDataI.h"
#include "kestrin/core/ResourceProcessorImpl.h"
#include "kestrin/tree/Index2FileBase.h"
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

// Takes every block and keeps nothing.
class ReadAllProcessor : public RPDefault
{
public:
    bool ModifiesData() override { return false; }
    bool ProcessData(BYTE*, uint32_t) override { return true; }
    bool ProcessName(BYTE*, uint32_t) override { return true; }
};

int CopyUsage()
{
    std::fprintf(stderr, "usage: varkel-bench copy [--move] [--read-along] [--layout 0|1|2] "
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
    bool readAlong = false;
    int32_t layout = CopyDataI::LayoutMirror;
    int32_t answer = CopyDataI::ToDoOverwrite;
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--move")
            move = true;
        else if (args[i] == "--read-along")
            readAlong = true;
        else if (args[i] == "--layout" && i + 1 < args.size())
            layout = std::atoi(args[++i].c_str());
        else if (args[i] == "--answer" && i + 1 < args.size())
        {
            if (!ParseAnswer(args[++i].c_str(), answer))
                return CopyUsage();
        }
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2 || layout < 0 || layout > 2)
        return CopyUsage();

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
    copy.SetFolderFrom(GetPathFolder(paths[0]));
    copy.SetFolderTo(absolute(rest[0]));

    BenchJob job(FiltersManager::ModeBytes);
    job.m_params.Add(&copy);
    copy.m_pStopEnum = &job.m_stop;
    std::unique_ptr<Index2FileBase> tree(CreateIndex2File(1));
    ReadAllProcessor reading;
    QuietProcessor quiet;
    IResourceProcessor& processor = readAlong ? static_cast<IResourceProcessor&>(reading) : quiet;

    const auto start = std::chrono::steady_clock::now();
    bool walked = true;
    for (const WString& path : paths)
        if (!job.m_stop.IsStopRequested())
            walked = job.Walk({path}, processor, tree.get()) && walked;
    copy.CompleteFolders();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::printf("%s %llu files, %llu bytes\n", move ? "moved" : "copied",
                static_cast<unsigned long long>(copy.m_nCopiedFiles),
                static_cast<unsigned long long>(copy.m_nCopiedBytes));
    std::fprintf(stderr, "copy: %.3f s\n", seconds);
    return walked && !job.m_stop.IsStopRequested() ? 0 : 1;
}
