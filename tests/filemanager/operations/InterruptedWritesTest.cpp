// Every writer of the file operations stopped in the middle of its work:
// held at a write (as a kill would stop it) nothing under the final name is
// partial, failed there the source is intact and nothing is left behind,
// and the next run succeeds. A copy that could not put its file in place
// reports no such file copied, and says why.
#include "tests/filemanager/operations/OperationsFixture.h"

#include "base/ErrorPrompt.h"
#include "filemanager/operations/ContentCopyJob.h"
#include "platform/FileFaults.h"
#include "sources/archives/ArchiveOperations.h"
#include "sources/archives/CCodecs.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace interrupted_writes_test
{
namespace
{
const size_t kSize = (8u << 20) + 4096; // two writes or more of every writer

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Holds the second write until the test has looked, then fails it as a full
// disk would; with `hold` false every write goes through.
class HeldWrite
{
public:
    HeldWrite()
        : m_fault(
              [this](FileOp op, std::string_view)
              {
                  if (op != FileOp::Write)
                      return 0;
                  std::unique_lock guard(m_lock);
                  if (m_failing)
                      return ENOSPC;
                  if (++m_writes != 2)
                      return 0;
                  m_holding = true;
                  m_changed.notify_all();
                  m_changed.wait(guard, [this] { return m_released; });
                  m_failing = true;
                  return ENOSPC;
              })
    {
    }
    bool WaitHeld()
    {
        std::unique_lock guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::minutes(2), [this] { return m_holding; });
    }
    void Release()
    {
        std::lock_guard guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_writes = 0;
    bool m_holding = false;
    bool m_released = false;
    bool m_failing = false;
    ScopedFileFault m_fault;
};

struct Writer
{
    const char* what;
    // The final file written (relative to the tree) and what it held before
    // ("" for a new one).
    std::string target;
    std::string before;
    // Runs the writer once; true when it says it succeeded.
    std::function<bool(TempTree&, OperationJobs&)> run;
    // The source whose bytes the target gets, which must stay as it was.
    std::string source;
};

bool RunCopy(OperationJobs& jobs, const std::string& from, const std::string& to, bool copy,
             int32_t existing)
{
    CopyJobRequest request;
    request.destination = Utf8ToWide(to);
    request.copy = copy;
    request.existing = existing;
    request.plainPaths.push_back(Utf8ToWide(from));
    const uint64_t id = StartCopyPaths(jobs.jobs, request);
    if (!jobs.Wait(id))
        return false;
    const CCopyInfo* info = jobs.StartInfo<CCopyInfo>(id);
    return info && info->m_nFailures == 0 && info->m_nCopiedFiles == 1;
}
} // namespace

TEST(InterruptedWrites, NothingPartialUnderAFinalNameAndTheNextRunSucceeds)
{
    ShmFolder shm;
    const std::vector<Writer> writers = {
        {"copy to a new name", "t/data.bin", "",
         [](TempTree& t, OperationJobs& jobs)
         { return RunCopy(jobs, t.Path("s/data.bin"), t.Path("t"), true, 1); },
         "s/data.bin"},
        {"copy over an existing file", "t/data.bin", "the old file",
         [](TempTree& t, OperationJobs& jobs)
         { return RunCopy(jobs, t.Path("s/data.bin"), t.Path("t"), true, 1); },
         "s/data.bin"},
        {"move to another file system", "t/data.bin", "",
         [&shm](TempTree& t, OperationJobs& jobs)
         { return RunCopy(jobs, shm.Path("data.bin"), t.Path("t"), false, 1); },
         "shm"},
        {"content copy to a result file", "t/data.bin", "",
         [](TempTree& t, OperationJobs&)
         {
             WString error;
             return RunContentCopy({u"", Utf8ToWide(t.Path("s/data.bin")),
                                    Utf8ToWide(t.Path("t/data.bin")), 0, 0, kSize, 0},
                                   error);
         },
         "s/data.bin"},
        {"content copy over its target", "t/data.bin", std::string(kSize, 'o'),
         [](TempTree& t, OperationJobs&)
         {
             WString error;
             return RunContentCopy({Utf8ToWide(t.Path("s/data.bin")),
                                    Utf8ToWide(t.Path("t/data.bin")), u"", 0, kSize, 0, kSize},
                                   error);
         },
         "s/data.bin"},
        {"archive", "t/data.zip", "",
         [](TempTree& t, OperationJobs&)
         {
             return CreateArchiveFromSources(u"zip", u"", Utf8ToWide(t.Path("t/data.zip")),
                                             {{Utf8ToWide(t.Path("s/data.bin")), u"data.bin"}},
                                             0, false, 0, nullptr, nullptr);
         },
         "s/data.bin"},
    };
    std::string bytes(kSize, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    SetContentCopyInKernel(false);
    for (const Writer& w : writers)
    {
        SCOPED_TRACE(w.what);
        if (std::string(w.source) == "shm" && shm.Root().empty())
            continue;
        if (w.target.ends_with(".zip") && !GetCodecs())
            continue;
        TempTree t;
        OperationJobs jobs;
        ScriptedErrorPrompt prompt;
        for (int i = 0; i < 20; ++i)
            prompt.AddAnswer(IDABORT);
        ScopedErrorPrompt installed(&prompt);
        t.Folder("s");
        t.Folder("t");
        const std::string source = w.source == "shm" ? shm.Path("data.bin") : t.Path(w.source);
        std::ofstream(source, std::ios::binary) << bytes;
        if (!w.before.empty())
            t.File(w.target, w.before);
        const auto finalIsOld = [&]
        {
            return w.before.empty() ? !t.Exists(w.target) : ReadAll(t.Path(w.target)) == w.before;
        };
        {
            HeldWrite held;
            bool ok = true;
            std::thread run([&] { ok = w.run(t, jobs); });
            ASSERT_TRUE(held.WaitHeld());
            EXPECT_TRUE(finalIsOld()) << "the final name before the writer finished";
            held.Release();
            run.join();
            EXPECT_FALSE(ok);
        }
        EXPECT_TRUE(finalIsOld()) << "after the failure";
        EXPECT_EQ(ReadAll(source), bytes) << "the source";
        EXPECT_EQ(Names(t.Path("t")),
                  w.before.empty() ? std::vector<std::string>{}
                                   : std::vector<std::string>{w.target.substr(2)})
            << "something was left behind";
        // The next run succeeds.
        ASSERT_TRUE(w.run(t, jobs));
        if (w.target.ends_with(".zip"))
            EXPECT_TRUE(t.Exists(w.target));
        else
            EXPECT_EQ(ReadAll(t.Path(w.target)), bytes);
    }
    SetContentCopyInKernel(true);
}

// A copy whose file cannot take its final name reports it as not copied,
// with the reason, and its bytes are not counted either.
TEST(InterruptedWrites, ACopyThatCannotTakeItsNameIsNoCopy)
{
    TempTree t;
    OperationJobs jobs;
    t.Folder("s");
    t.Folder("t");
    t.File("s/a.bin", std::string(5000, 'a'));
    ScriptedErrorPrompt prompt;
    for (int i = 0; i < 4; ++i)
        prompt.AddAnswer(IDIGNORE);
    ScopedErrorPrompt installed(&prompt);
    ScopedFileFault fault([](FileOp op, std::string_view name)
                          { return op == FileOp::Rename && name == "a.bin" ? EACCES : 0; });
    CopyJobRequest request;
    request.destination = Utf8ToWide(t.Path("t"));
    request.plainPaths.push_back(Utf8ToWide(t.Path("s/a.bin")));
    const uint64_t id = StartCopyPaths(jobs.jobs, request);
    ASSERT_TRUE(jobs.Wait(id));
    const CCopyInfo* info = jobs.StartInfo<CCopyInfo>(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_nCopiedFiles, 0u);
    EXPECT_EQ(info->m_nCopiedBytes, 0u);
    EXPECT_GE(info->m_nFailures, 1u);
    ASSERT_GE(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].operation, u"MoveFileEx");
    EXPECT_EQ(prompt.GetRequests()[0].code, EACCES);
    EXPECT_TRUE(Names(t.Path("t")).empty());
}
} // namespace interrupted_writes_test
