// The disk-changing operations on temporary trees. Failures are made with the
// fault-injection seam of the file-system layer (the tests run as root, whom
// permissions do not stop), and the Abort/Retry/Ignore answers come from a
// scripted error prompt.
#include "base/FileOperations.h"

#include "base/FileQueries.h"
#include "platform/FileFaults.h"
#include "platform/FileTimes.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>

namespace file_operations_test
{
namespace
{
WString W(const std::string& s)
{
    return Utf8ToWide(s);
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// Fails `op` on names ending with `tail` with `error`, `times` times (-1:
// always).
struct Fault
{
    FileOp op;
    std::string tail;
    int error;
    int times = -1;
};

class Faults
{
public:
    explicit Faults(std::vector<Fault> faults)
        : m_faults(std::move(faults)),
          m_scope(
              [this](FileOp op, std::string_view name)
              {
                  for (auto& f : m_faults)
                      if (f.op == op && EndsWith(name, f.tail) && f.times != 0)
                      {
                          if (f.times > 0)
                              --f.times;
                          ++m_hits;
                          return f.error;
                      }
                  return 0;
              })
    {
    }
    int Hits() const { return m_hits; }

private:
    std::vector<Fault> m_faults;
    int m_hits = 0;
    ScopedFileFault m_scope;
};

// Records the items shown and can ask for a stop after a number of them.
class RecordingProgress : public ProgressCounter
{
public:
    void SetText(const WString& text) override
    {
        ProgressCounter::SetText(text);
        texts.push_back(WideToUtf8(text));
        if (stopAfter > 0 && int(texts.size()) == stopAfter && stop)
            stop->RequestStop();
    }
    using ProgressCounter::SetText;
    std::vector<std::string> texts;
    int stopAfter = 0;
    StopFlag* stop = nullptr;
};

std::vector<std::string> Calls(const ScriptedErrorPrompt& prompt)
{
    std::vector<std::string> calls;
    for (const auto& r : prompt.GetRequests())
        calls.push_back(WideToUtf8(r.operation) + "@" +
                        WideToUtf8(r.path.substr(r.path.rfind(u'/') + 1)));
    return calls;
}

const FILETIME kNoTime{};

FILETIME TimeOf(int64_t unixSeconds)
{
    return U64ToFileTime(uint64_t(unixSeconds + kFileTimeEpochShift) * 10000000ULL);
}

int64_t MTime(const TempTree& t, const std::string& rel)
{
    struct stat st;
    return ::lstat(t.Path(rel).c_str(), &st) == 0 ? int64_t(st.st_mtim.tv_sec) : -1;
}

void MakeTree(const TempTree& t)
{
    t.Folder("top/sub/deeper");
    t.File("top/a.txt");
    t.File("top/b.txt");
    t.File("top/sub/c.txt");
    t.File("top/sub/deeper/d.txt", "x", 0444);
}
} // namespace

TEST(CreateFolderPath, Cases)
{
    TempTree t;
    t.Folder("exists");
    t.File("file");
    t.Link("dangling", "nowhere");
    t.Link("linkdir", "exists");
    struct Case
    {
        std::string path;
        bool ok;
        bool folderAfter;
    };
    const Case cases[] = {
        {t.Path("a/b/c"), true, true},
        {t.Path("d/e/f/"), true, true}, // a trailing separator still makes the last one
        {t.Path("exists"), true, true},
        {t.Path("exists/"), true, true},
        {t.Path("exists//x///y"), true, true},
        {t.Path("linkdir/new"), true, true}, // a parent may be a link to a folder
        {t.Path("file"), false, false},      // an existing file is no folder
        {t.Path("file/sub"), false, false},  // nor can one hold a folder
        {t.Path("dangling"), false, false},
        {t.Path("dangling/x"), false, false},
        {"/", true, true},
        {"", false, false},
        {"ftp://127.0.0.1/x", false, false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(CreateFolderPath(W(c.path)), c.ok) << c.path;
        if (!c.path.empty())
        {
            EXPECT_EQ(IsFolder(W(c.path + "/")), c.folderAfter) << c.path;
        }
    }
    EXPECT_TRUE(IsFolder(W(t.Path("exists/new")))); // made through the link
}

TEST(CreateFolderPath, LongPathsAndFailures)
{
    TempTree t;
    std::string path = t.Path("long");
    while (path.size() <= PATH_MAX + 300)
        path += "/" + std::string(100, 'n');
    EXPECT_TRUE(CreateFolderPath(W(path)));
    EXPECT_TRUE(IsFolder(W(path)));

    Faults faults({{FileOp::MakeFolder, "/y", ENOSPC}});
    EXPECT_FALSE(CreateFolderPath(W(t.Path("x/y/z"))));
    EXPECT_TRUE(t.Exists("x"));
    EXPECT_FALSE(t.Exists("x/y"));
}

TEST(DeleteItem, FilesFoldersLinksAndStreams)
{
    TempTree t;
    MakeTree(t);
    t.File("ro.txt", "x", 0444);
    t.Folder("target");
    t.File("target/keep.txt");
    t.Link("top/link-to-target", "../target");
    t.Link("dirlink", "target");

    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);
    RecordingProgress progress;

    EXPECT_TRUE(
        DeleteItem(W(t.Path("ro.txt")), FILE_ATTRIBUTE_READONLY, nullptr, &progress, nullptr));
    EXPECT_FALSE(t.Exists("ro.txt"));
    EXPECT_EQ(progress.GetSteps(), 1u);

    EXPECT_TRUE(
        DeleteItem(W(t.Path("top")), FILE_ATTRIBUTE_DIRECTORY, nullptr, &progress, nullptr));
    EXPECT_FALSE(t.Exists("top"));
    EXPECT_EQ(progress.GetSteps(), 1u + 5); // four files and the link, each counted once
    // Deepest first: d.txt goes before its folder, the folder before its parent.
    const auto pos = [&](const std::string& tail)
    {
        for (size_t i = 0; i < progress.texts.size(); ++i)
            if (EndsWith(progress.texts[i], tail))
                return int(i);
        return -1;
    };
    EXPECT_LT(pos("/d.txt"), pos("deeper"));
    EXPECT_LT(pos("deeper"), pos("/sub"));
    EXPECT_LT(pos("/sub"), pos("/top"));
    // The link went, not what it points to.
    EXPECT_TRUE(t.Exists("target/keep.txt"));

    // A link is removed as itself even when the caller says "folder".
    EXPECT_TRUE(
        DeleteItem(W(t.Path("dirlink")), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, nullptr));
    EXPECT_FALSE(t.Exists("dirlink"));
    EXPECT_TRUE(t.Exists("target/keep.txt"));
    EXPECT_EQ(prompt.GetRequestCount(), 0u);

    if (!t.SupportsStreams())
        GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
    t.File("f.txt");
    t.Stream("f.txt", "s", "v");
    t.Stream("f.txt", "t", "w");
    EXPECT_TRUE(
        DeleteItem(W(t.Path("f.txt/s")), FILE_ATTRIBUTE_STREAM_ITEM, nullptr, &progress, nullptr));
    EXPECT_FALSE(t.HasStream("f.txt", "s"));
    EXPECT_TRUE(t.HasStream("f.txt", "t"));
    EXPECT_TRUE(t.Exists("f.txt"));
    EXPECT_TRUE(EndsWith(progress.texts.back(), "/f.txt:s"));
    EXPECT_FALSE(
        DeleteItem(W(t.Path("f.txt/s")), FILE_ATTRIBUTE_STREAM_ITEM, nullptr, nullptr, nullptr));
    ASSERT_EQ(prompt.GetRequestCount(), 1u); // Abort by default
    EXPECT_EQ(Calls(prompt)[0], "DeleteFile@f.txt:s");
}

TEST(DeleteItem, AbortRetryIgnoreSequences)
{
    struct Case
    {
        const char* what;
        std::vector<Fault> faults;
        std::vector<int> answers;
        bool result;
        std::vector<std::string> prompts; // call@name, in order
        std::vector<const char*> left;    // items that must remain
        uint64_t steps;
    };
    const Case cases[] = {
        {"retry then success",
         {{FileOp::RemoveFile, "b.txt", EACCES, 1}},
         {IDRETRY},
         true,
         {"DeleteFile@b.txt"},
         {},
         4},
        {"abort inside the folder stops everything",
         {{FileOp::RemoveFile, "b.txt", EACCES}},
         {IDABORT},
         false,
         {"DeleteFile@b.txt"},
         {"top", "top/b.txt"},
         -1ULL},
        {"ignore goes on, the folder then cannot go",
         {{FileOp::RemoveFile, "b.txt", EACCES}},
         {IDIGNORE, IDIGNORE},
         false,
         {"DeleteFile@b.txt", "RemoveDirectory@top"},
         {"top/b.txt"},
         3},
        {"attribute failure aborted before any delete",
         {{FileOp::SetAttributes, "top", EPERM}},
         {IDABORT},
         false,
         {"SetFileAttributes@top"},
         {"top/a.txt", "top/sub/deeper/d.txt"},
         0},
        {"a folder that cannot be listed is shown and passed over",
         {{FileOp::Open, "deeper", EACCES}},
         {IDIGNORE, IDIGNORE, IDIGNORE},
         false,
         {"FindFirstFile@deeper", "RemoveDirectory@sub", "RemoveDirectory@top"},
         {"top/sub/deeper/d.txt"},
         3},
        {"retrying a removal of a folder",
         {{FileOp::RemoveFolder, "sub", EBUSY, 2}},
         {IDRETRY, IDRETRY},
         true,
         {"RemoveDirectory@sub", "RemoveDirectory@sub"},
         {},
         4},
    };
    for (const auto& c : cases)
    {
        TempTree t;
        MakeTree(t);
        ScriptedErrorPrompt prompt;
        for (int a : c.answers)
            prompt.AddAnswer(a);
        ScopedErrorPrompt scope(&prompt);
        ProgressCounter progress;
        bool result;
        {
            Faults faults(c.faults);
            result =
                DeleteItem(W(t.Path("top")), FILE_ATTRIBUTE_DIRECTORY, nullptr, &progress, nullptr);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Calls(prompt), c.prompts) << c.what;
        for (const char* item : c.left)
            EXPECT_TRUE(t.Exists(item)) << c.what << ": " << item;
        if (c.left.empty())
        {
            EXPECT_FALSE(t.Exists("top")) << c.what;
        }
        if (c.steps != -1ULL)
        {
            EXPECT_EQ(progress.GetSteps(), c.steps) << c.what;
        }
        for (const auto& r : prompt.GetRequests())
            EXPECT_EQ(r.type, UINT(MB_ABORTRETRYIGNORE | MB_ICONERROR)) << c.what;
    }
}

TEST(DeleteItem, RetryShowsTheItemAgain)
{
    TempTree t;
    t.File("f.txt");
    ScriptedErrorPrompt prompt{IDRETRY, IDRETRY};
    ScopedErrorPrompt scope(&prompt);
    RecordingProgress progress;
    Faults faults({{FileOp::RemoveFile, "f.txt", EBUSY, 2}});
    EXPECT_TRUE(DeleteItem(W(t.Path("f.txt")), FILE_ATTRIBUTE_NORMAL, nullptr, &progress, nullptr));
    EXPECT_EQ(progress.texts.size(), 3u);
    EXPECT_EQ(progress.GetSteps(), 1u);
    const auto requests = prompt.GetRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].text,
              u"Cannot delete '" + W(t.Path("f.txt")) + u"': Device or resource busy");
    EXPECT_EQ(requests[0].caption, u"Cannot delete");
}

TEST(DeleteItem, StopRequests)
{
    TempTree t;
    MakeTree(t);
    t.Folder("flat");
    StopFlag stop;
    stop.RequestStop();
    EXPECT_FALSE(DeleteItem(W(t.Path("top")), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, &stop));
    EXPECT_TRUE(t.Exists("top/a.txt"));

    // Midway: the stop asked while the second file is shown ends the walk
    // after it; the rest stays and the answer is false.
    for (int i = 0; i < 5; ++i)
        t.File("flat/f" + std::to_string(i));
    stop.Reset();
    RecordingProgress progress;
    progress.stop = &stop;
    progress.stopAfter = 2;
    EXPECT_FALSE(
        DeleteItem(W(t.Path("flat")), FILE_ATTRIBUTE_DIRECTORY, nullptr, &progress, &stop));
    EXPECT_EQ(progress.GetSteps(), 2u);
    EXPECT_EQ(progress.texts.size(), 2u);
    int remaining = 0;
    for (int i = 0; i < 5; ++i)
        remaining += t.Exists("flat/f" + std::to_string(i));
    EXPECT_EQ(remaining, 3);
}

TEST(RemoveFolderContents, KeepsTheFolderAndCountsFiles)
{
    TempTree t;
    MakeTree(t);
    t.Folder("elsewhere");
    t.File("elsewhere/precious");
    t.Link("top/sub/escape", "../../elsewhere");
    t.Link("top/loop", ".");
    ProgressCounter progress;
    EXPECT_TRUE(RemoveFolderContents(W(t.Path("top/")), true, nullptr, &progress, nullptr));
    EXPECT_TRUE(t.Exists("top"));
    EXPECT_FALSE(t.Exists("top/sub"));
    EXPECT_FALSE(t.Exists("top/loop"));
    EXPECT_TRUE(t.Exists("elsewhere/precious"));
    EXPECT_EQ(progress.GetSteps(), 6u);

    // Unreported failures are passed over silently.
    MakeTree(t);
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);
    {
        Faults faults({{FileOp::RemoveFile, "c.txt", EACCES}});
        EXPECT_TRUE(RemoveFolderContents(W(t.Path("top")), false, nullptr, nullptr, nullptr));
    }
    EXPECT_EQ(prompt.GetRequestCount(), 0u);
    EXPECT_TRUE(t.Exists("top/sub/c.txt"));
    EXPECT_FALSE(t.Exists("top/a.txt"));
    EXPECT_FALSE(t.Exists("top/sub/deeper"));

    // A folder that is a link is not emptied.
    t.Link("toplink", "top");
    EXPECT_FALSE(RemoveFolderContents(W(t.Path("toplink")), false, nullptr, nullptr, nullptr));
    EXPECT_TRUE(t.Exists("top/sub/c.txt"));
    StopFlag stop;
    stop.RequestStop();
    EXPECT_FALSE(RemoveFolderContents(W(t.Path("top")), true, nullptr, nullptr, &stop));
    EXPECT_TRUE(RemoveFolderContents(u"", true, nullptr, nullptr, nullptr));
}

TEST(RemoveFolderContents, DeepTreesPastPathMax)
{
    TempTree t;
    const std::string rel = t.DeepFolder("deep", PATH_MAX + 800);
    ASSERT_TRUE(t.DeepFile(rel, "leaf.txt", "x"));
    ProgressCounter progress;
    EXPECT_TRUE(
        DeleteItem(W(t.Path("deep")), FILE_ATTRIBUTE_DIRECTORY, nullptr, &progress, nullptr));
    EXPECT_FALSE(t.Exists("deep"));
    EXPECT_EQ(progress.GetSteps(), 1u);
}

TEST(RemoveSubfolders, EmptyFoldersGoFilesStay)
{
    TempTree t;
    t.Folder("root/empty1/empty2");
    t.Folder("root/full/inner");
    t.File("root/full/f.txt");
    t.File("root/top.txt");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);
    EXPECT_TRUE(RemoveSubfolders(W(t.Path("root")), true, nullptr, nullptr, nullptr));
    EXPECT_FALSE(t.Exists("root/empty1"));
    EXPECT_FALSE(t.Exists("root/full/inner"));
    EXPECT_TRUE(t.Exists("root/full/f.txt"));
    EXPECT_TRUE(t.Exists("root/top.txt"));
    // The folder still holding a file is shown with OK only, and the walk goes on.
    ASSERT_EQ(Calls(prompt), std::vector<std::string>{"RemoveDirectory@full"});
    EXPECT_EQ(prompt.GetRequests()[0].type, UINT(MB_OK | MB_ICONERROR));
    EXPECT_EQ(prompt.GetRequests()[0].code, ENOTEMPTY);

    // Abort on a folder's attribute change stops the walk.
    t.Folder("root/a1");
    t.Folder("root/a2");
    ScriptedErrorPrompt abort{IDABORT};
    ScopedErrorPrompt scope2(&abort);
    Faults faults({{FileOp::SetAttributes, "full", EPERM}});
    EXPECT_FALSE(RemoveSubfolders(W(t.Path("root")), true, nullptr, nullptr, nullptr));
    EXPECT_EQ(Calls(abort), std::vector<std::string>{"SetFileAttributes@full"});
}

TEST(SetAttributesAndTimes, ReadOnlyAndTimesOnATree)
{
    TempTree t;
    MakeTree(t);
    t.Folder("outside");
    t.File("outside/target", "x", 0644);
    t.Link("top/sub/link", "../../outside/target");
    const int64_t targetTime = MTime(t, "outside/target");
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);

    // Every settable bit asked for; only read-only has a Linux form.
    const FILETIME when = TimeOf(1300000000);
    ASSERT_TRUE(SetAttributesAndTimes(W(t.Path("top")), kSettableAttributeMask, when, TimeOf(5),
                                      kNoTime, nullptr));
    EXPECT_EQ(prompt.GetRequestCount(), 0u);
    for (const char* item :
         {"top", "top/a.txt", "top/sub", "top/sub/deeper", "top/sub/deeper/d.txt"})
    {
        EXPECT_EQ(t.Mode(item) & 0222, 0u) << item;
        EXPECT_EQ(MTime(t, item), 1300000000) << item;
    }
    EXPECT_TRUE(S_ISDIR(t.Mode("top/sub")));
    // The link got the time itself; its target kept everything.
    EXPECT_EQ(MTime(t, "top/sub/link"), 1300000000);
    EXPECT_EQ(MTime(t, "outside/target"), targetTime);
    EXPECT_EQ(t.Mode("outside/target") & 0777, 0644u);

    // Clearing read-only gives the owner the write bit back; zero times
    // leave the times alone.
    ASSERT_TRUE(SetAttributesAndTimes(W(t.Path("top/")), 0, kNoTime, kNoTime, kNoTime, nullptr));
    EXPECT_EQ(t.Mode("top/a.txt") & 0777, 0644u);
    EXPECT_EQ(MTime(t, "top/a.txt"), 1300000000);

    // A file on its own is done as an item.
    EXPECT_TRUE(SetAttributesAndTimes(W(t.Path("top/a.txt")), FILE_ATTRIBUTE_READONLY, kNoTime,
                                      kNoTime, kNoTime, nullptr));
    EXPECT_EQ(t.Mode("top/a.txt") & 0222, 0u);
    EXPECT_TRUE(SetAttributesAndTimes(u"", 0, kNoTime, kNoTime, kNoTime, nullptr));
}

TEST(SetAttributesAndTimes, FailuresInTheWalk)
{
    struct Case
    {
        const char* what;
        std::vector<Fault> faults;
        std::vector<int> answers;
        bool result;
        std::vector<std::string> prompts;
        int deeperReadOnly; // did the walk reach d.txt's folder (-1: depends on the listing order)
    };
    const Case cases[] = {
        {"abort on a file's time",
         {{FileOp::SetTimes, "a.txt", EPERM}},
         {IDABORT},
         false,
         {"SetFileTime@a.txt"},
         -1},
        {"ignore a file's time",
         {{FileOp::SetTimes, "a.txt", EPERM}},
         {IDIGNORE},
         true,
         {"SetFileTime@a.txt"},
         1},
        {"retry an open",
         {{FileOp::Open, "b.txt", EIO, 1}},
         {IDRETRY},
         true,
         {"CreateFile@b.txt"},
         1},
        {"folder not listed, ignored",
         {{FileOp::ListFolder, "deeper", EACCES, 1}},
         {IDIGNORE},
         true,
         {"FindFirstFile@deeper"},
         1},
        {"folder not listed, aborted",
         {{FileOp::ListFolder, "deeper", EACCES, 1}},
         {IDABORT},
         false,
         {"FindFirstFile@deeper"},
         1},
    };
    for (const auto& c : cases)
    {
        TempTree t;
        MakeTree(t);
        ScriptedErrorPrompt prompt;
        for (int a : c.answers)
            prompt.AddAnswer(a);
        ScopedErrorPrompt scope(&prompt);
        bool result;
        {
            Faults faults(c.faults);
            result = SetAttributesAndTimes(W(t.Path("top")), FILE_ATTRIBUTE_READONLY,
                                           TimeOf(1400000000), kNoTime, kNoTime, nullptr);
        }
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Calls(prompt), c.prompts) << c.what;
        if (c.deeperReadOnly >= 0)
        {
            EXPECT_EQ((t.Mode("top/sub/deeper") & 0222) == 0, c.deeperReadOnly == 1) << c.what;
        }
    }
}

TEST(SetItemAttributesAndTimes, OneItem)
{
    TempTree t;
    t.File("f", "x", 0644);
    const int64_t before = MTime(t, "f");
    int state = 7;
    // Zero times: only the attributes change.
    EXPECT_TRUE(SetItemAttributesAndTimes(W(t.Path("f")), 0, FILE_ATTRIBUTE_READONLY,
                                          kSettableAttributeMask, kNoTime, kNoTime, kNoTime, state,
                                          true, nullptr));
    EXPECT_EQ(state, kOperationGoOn);
    EXPECT_EQ(t.Mode("f") & 0777, 0444u);
    EXPECT_EQ(MTime(t, "f"), before);

    // The attributes given are added whatever the mask; the current ones
    // given by the caller are used as they are.
    EXPECT_TRUE(SetItemAttributesAndTimes(W(t.Path("f")), FILE_ATTRIBUTE_NORMAL, 0,
                                          FILE_ATTRIBUTE_HIDDEN, TimeOf(1000), kNoTime,
                                          TimeOf(2000), state, true, nullptr));
    EXPECT_EQ(t.Mode("f") & 0777, 0644u);
    EXPECT_EQ(MTime(t, "f"), 1000);

    struct Case
    {
        const char* what;
        Fault fault;
        std::vector<int> answers;
        bool result;
        int state;
        std::vector<std::string> prompts;
    };
    const Case cases[] = {
        {"attributes aborted",
         {FileOp::SetAttributes, "/f", EPERM},
         {IDABORT},
         false,
         kOperationStopped,
         {"SetFileAttributes@f"}},
        {"attributes retried",
         {FileOp::SetAttributes, "/f", EPERM, 2},
         {IDRETRY, IDRETRY},
         true,
         kOperationGoOn,
         {"SetFileAttributes@f", "SetFileAttributes@f"}},
        {"open ignored",
         {FileOp::Open, "/f", EACCES},
         {IDIGNORE},
         true,
         kOperationGoOn,
         {"CreateFile@f"}},
        {"open aborted",
         {FileOp::Open, "/f", EACCES},
         {IDABORT},
         false,
         kOperationStopped,
         {"CreateFile@f"}},
        {"times ignored",
         {FileOp::SetTimes, "/f", EPERM},
         {IDIGNORE},
         true,
         kOperationGoOn,
         {"SetFileTime@f"}},
        {"times aborted",
         {FileOp::SetTimes, "/f", EPERM},
         {IDABORT},
         false,
         kOperationStopped,
         {"SetFileTime@f"}},
        {"unreadable, skipped",
         {FileOp::Stat, "/f", EACCES},
         {IDIGNORE},
         true,
         kOperationGoOn,
         {"GetFileAttributes@f"}},
        {"unreadable, aborted",
         {FileOp::Stat, "/f", EACCES},
         {IDABORT},
         false,
         kOperationStopped,
         {"GetFileAttributes@f"}},
    };
    for (const auto& c : cases)
    {
        ScriptedErrorPrompt prompt;
        for (int a : c.answers)
            prompt.AddAnswer(a);
        ScopedErrorPrompt scope(&prompt);
        ASSERT_EQ(::chmod(t.Path("f").c_str(), 0644), 0);
        Faults faults({c.fault});
        EXPECT_EQ(SetItemAttributesAndTimes(W(t.Path("f")), 0, FILE_ATTRIBUTE_READONLY,
                                            kSettableAttributeMask, TimeOf(3000), kNoTime, kNoTime,
                                            state, true, nullptr),
                  c.result)
            << c.what;
        EXPECT_EQ(state, c.state) << c.what;
        EXPECT_EQ(Calls(prompt), c.prompts) << c.what;
        if (c.fault.op == FileOp::Stat)
        {
            // Nothing was written from made-up attributes.
            EXPECT_EQ(t.Mode("f") & 0777, 0644u) << c.what;
        }
    }

    // Without reporting, failures are passed over.
    ScriptedErrorPrompt prompt;
    ScopedErrorPrompt scope(&prompt);
    Faults faults({{FileOp::SetTimes, "/f", EPERM}});
    EXPECT_TRUE(SetItemAttributesAndTimes(W(t.Path("f")), 0, 0, kSettableAttributeMask, TimeOf(9),
                                          kNoTime, kNoTime, state, false, nullptr));
    EXPECT_EQ(prompt.GetRequestCount(), 0u);
}

namespace
{
class AlwaysIgnore : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest&) override { return IDIGNORE; }
};
} // namespace

TEST(DeleteItem, BindMountLoopEnds)
{
    TempTree t;
    MakeTree(t);
    t.Folder("top/sub/loop");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        ::alarm(30); // a walk that loops dies here instead of hanging the suite
        // A private mount namespace: the bind mount dies with the child.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(t.Path("top").c_str(), t.Path("top/sub/loop").c_str(), nullptr, MS_BIND,
                    nullptr) != 0)
            ::_exit(77);
        AlwaysIgnore prompt;
        SetErrorPrompt(&prompt);
        ProgressCounter progress;
        const bool deleted =
            DeleteItem(W(t.Path("top")), FILE_ATTRIBUTE_DIRECTORY, nullptr, &progress, nullptr);
        const std::string report =
            std::to_string(deleted) + " " + std::to_string(progress.GetSteps());
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buf[64] = {};
    const ssize_t n = ::read(pipeFds[0], buf, sizeof(buf) - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the walk did not end";
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Not gone (the mount point cannot be removed), each file deleted once.
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0), "0 4");
}

namespace
{
class RecordingIgnore : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& r) override
    {
        calls += WideToUtf8(r.operation) + ":" + std::to_string(r.code) + " ";
        return IDIGNORE;
    }
    std::string calls;
};

void ChownTree(const std::string& path, uid_t uid, gid_t gid)
{
    ::lchown(path.c_str(), uid, gid);
    for (const auto& e : std::filesystem::recursive_directory_iterator(path))
        ::lchown(e.path().c_str(), uid, gid);
}
} // namespace

TEST(DeleteItem, AsAnOrdinaryUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a tree for another user";
    TempTree t;
    t.Folder("top/ro");
    t.File("top/ro/f.txt");
    t.Folder("top/rootowned");
    t.File("top/rootowned/g.txt");
    ChownTree(t.Root(), 65534, 65534);
    ::lchown(t.Path("top/rootowned").c_str(), 0, 0);
    ::lchown(t.Path("top/rootowned/g.txt").c_str(), 0, 0);
    ASSERT_EQ(::chmod(t.Path("top/ro").c_str(), 0555), 0);

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
    {
        ::close(pipeFds[0]);
        ::alarm(30);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        RecordingIgnore prompt;
        SetErrorPrompt(&prompt);
        const bool deleted =
            DeleteItem(W(t.Path("top")), FILE_ATTRIBUTE_DIRECTORY, nullptr, nullptr, nullptr);
        const std::string report = std::to_string(deleted) + " " + prompt.calls;
        (void)!::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    char buf[256] = {};
    const ssize_t n = ::read(pipeFds[0], buf, sizeof(buf) - 1);
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The read-only folder was emptied and removed (Windows never let
    // read-only protect a folder's contents); the root-owned file was
    // refused for real and shown, and so were the folders still holding it.
    EXPECT_EQ(std::string(buf, n > 0 ? size_t(n) : 0),
              "0 DeleteFile:13 RemoveDirectory:39 RemoveDirectory:39 ");
    EXPECT_FALSE(t.Exists("top/ro"));
    EXPECT_TRUE(t.Exists("top/rootowned/g.txt"));
}
} // namespace file_operations_test
