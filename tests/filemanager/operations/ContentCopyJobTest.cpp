// The content copy: splices over small files compared byte for byte with the
// expected result, replace mode, both copy paths, failures that must leave
// the target as it was, and the dialog's and the panel's path rules.
#include "filemanager/operations/ContentCopyJob.h"
#include "tests/filemanager/operations/OperationsFixture.h"
#include "tests/support/HeldTemporary.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// The two strings share no character, so each byte of a result tells which file and which offset
// it came from.
const std::string kTo = "0123456789ABCDEF";  // 16 bytes
const std::string kFrom = "abcdefghijklmnop"; // 16 bytes

// Builds the expected bytes in memory: the first ro bytes of the target, up to cc bytes of the
// source from co on, then the target again from ro + rc. With co 2, cc 3, ro 4 and rc 5 that is
// "0123" + "cde" + "9ABCDEF".
std::string Splice(const std::string& to, const std::string& from, uint64_t co, uint64_t cc,
                   uint64_t ro, uint64_t rc)
{
    // An offset past the end takes the whole target, so the copied bytes are appended: ro 99 with
    // co 1 and cc 2 gives all 16 bytes and then "bc".
    std::string out = to.substr(0, std::min<uint64_t>(ro, to.size()));
    // substr throws for a start past the end, hence the test first. The count is limited by what
    // remains after co, because co + cc could wrap.
    if (co < from.size())
        out += from.substr(co, std::min<uint64_t>(cc, from.size() - co));
    // The sum stops at UINT64_MAX instead of wrapping. With ro 4 and rc 2^64-1 a plain sum would
    // be 3, and the target from "3" on would wrongly follow the copied bytes.
    const uint64_t tail = ro > UINT64_MAX - rc ? UINT64_MAX : ro + rc;
    if (tail < to.size())
        out += to.substr(tail);
    return out;
}

// Both ways of moving bytes give the same results.
class ContentCopy : public ::testing::TestWithParam<bool>
{
protected:
    // The test parameter picks the copy path before each test. The switch is not part of the
    // fixture, so TearDown has to put it back to true for the tests that follow.
    void SetUp() override { SetContentCopyInKernel(GetParam()); }
    void TearDown() override { SetContentCopyInKernel(true); }

    TempTree m_tree;
};

// The worker through a registry, with the message box scripted.
class ContentCopyJobRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Binds the job type to its worker function; StartContentCopy in Run relies on it, so it
        // has to happen before a job is started.
        m_jobs.jobs.SetWorkerMain(threadContentCopy, ContentCopyMain);
        FileOperationSeams seams;
        // Stands in for the message box: it keeps the text and answers OK at once, so a failing
        // job does not wait for a user. The lock guards the list against a call from the job's
        // thread; the tests read the list only after Run has waited.
        seams.messageBox = [this](const WString& text, const WString&, unsigned)
        {
            std::lock_guard lock(m_lock);
            m_messages.push_back(WideToUtf8(text));
            return IDOK;
        };
        m_seams = std::make_unique<ScopedSeams>(seams);
    }

    // Starts the job, waits for its end and only then reads the success flag from the registry's
    // entry. A job the registry no longer finds counts as failed. The wait is checked with EXPECT,
    // since ASSERT cannot be used in a function that returns a value.
    bool Run(const ContentCopyRequest& request)
    {
        const uint64_t id = StartContentCopy(m_jobs.jobs, request);
        EXPECT_TRUE(m_jobs.Wait(id));
        ThreadInfo* job = m_jobs.jobs.FindJob(id);
        return job && job->m_bSuccess;
    }

    TempTree m_tree;
    OperationJobs m_jobs;
    std::unique_ptr<ScopedSeams> m_seams;
    std::mutex m_lock;
    std::vector<std::string> m_messages;
};
} // namespace

TEST_P(ContentCopy, SplicesMatchTheExpectedBytes)
{
    m_tree.File("to", kTo);
    m_tree.File("from", kFrom);
    const uint64_t kMax = UINT64_MAX;
    // The four numbers stand in the order of the request's last four fields. Two of the edges
    // traced: huge offsets keep all of the target, copy nothing and leave no tail, so the result
    // equals the target; the cut 0, 0, 3, 4 gives "012" + "789ABCDEF".
    const struct
    {
        const char* what;
        uint64_t co, cc, ro, rc;
    } cases[] = {
        {"insert the whole source in front", 0, 16, 0, 0},
        {"replace in the middle", 2, 3, 4, 5},
        {"replace range reaches the target's end", 0, 4, 10, 6},
        {"replace range past the target's end", 0, 4, 10, 600},
        {"copy range past the source's end", 12, 100, 3, 1},
        {"copy offset past the source's end", 40, 5, 3, 1},
        {"replace offset past the target's end", 1, 2, 99, 0},
        {"count of 2^64-1 copies to the end", 5, kMax, 8, 0},
        {"replace count of 2^64-1 does not wrap", 0, 3, 4, kMax},
        {"huge offsets", kMax, kMax, kMax, kMax},
        {"nothing copied: a cut", 0, 0, 3, 4},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        // Each case needs a name of its own, because a result that already exists is refused.
        const std::string result = m_tree.Path("result" + std::to_string(n++));
        ContentCopyRequest request{Utf8ToWide(m_tree.Path("from")), Utf8ToWide(m_tree.Path("to")),
                                   Utf8ToWide(result), c.co, c.cc, c.ro, c.rc};
        WString error;
        ASSERT_TRUE(RunContentCopy(request, error)) << c.what << ": " << WideToUtf8(error);
        EXPECT_EQ(ReadAll(result), Splice(kTo, kFrom, c.co, c.cc, c.ro, c.rc)) << c.what;
    }
    // With a separate result file both inputs are only read, so they must still hold their first
    // bytes after all the cases.
    EXPECT_EQ(ReadAll(m_tree.Path("to")), kTo);
    EXPECT_EQ(ReadAll(m_tree.Path("from")), kFrom);
}

TEST_P(ContentCopy, BlocksLargerThanTheBuffer)
{
    std::string to(3 << 20, '\0'), from(2 << 20, '\0');
    // i * 7 alone repeats every 256 bytes, which would hide a block taken from the wrong place.
    // The shifted term moves the pattern by one every 4096 bytes; the source does the same every
    // 1024.
    for (size_t i = 0; i < to.size(); ++i)
        to[i] = char(i * 7 + (i >> 12));
    for (size_t i = 0; i < from.size(); ++i)
        from[i] = char(i * 13 + (i >> 10));
    m_tree.File("to", to);
    m_tree.File("from", from);
    // No range starts or ends on a round block boundary. The result is made of 1 MiB + 3 bytes of
    // the target, 1 MiB + 4567 of the source and the last 1 MiB - 102 of the target.
    ContentCopyRequest request{Utf8ToWide(m_tree.Path("from")), Utf8ToWide(m_tree.Path("to")),
                               Utf8ToWide(m_tree.Path("res")), 123, (1 << 20) + 4567,
                               (1 << 20) + 3, (1 << 20) + 99};
    WString error;
    ASSERT_TRUE(RunContentCopy(request, error)) << WideToUtf8(error);
    EXPECT_EQ(ReadAll(m_tree.Path("res")),
              Splice(to, from, request.copyOffset, request.copyCount, request.replaceOffset,
                     request.replaceCount));
}

// An empty result path selects replace mode, where the To file itself receives the splice. Here
// one byte is replaced by two: "0" + "ab" + "23456789ABCDEF".
TEST_P(ContentCopy, ReplaceModeKeepsModeAndLinkAndLeavesNoTemporary)
{
    m_tree.File("target", kTo, 0640);
    m_tree.File("from", kFrom);
    m_tree.Link("link", "target");
    // Through the link: the link stays, its file gets the bytes.
    ContentCopyRequest request{Utf8ToWide(m_tree.Path("from")), Utf8ToWide(m_tree.Path("link")),
                               u"", 0, 2, 1, 1};
    WString error;
    ASSERT_TRUE(RunContentCopy(request, error)) << WideToUtf8(error);
    EXPECT_EQ(ReadAll(m_tree.Path("target")), Splice(kTo, kFrom, 0, 2, 1, 1));
    // Moving a finished file onto the link's own path would turn the link into a plain file; the
    // link has to be resolved first.
    EXPECT_TRUE(S_ISLNK(m_tree.Mode("link")));
    // The mask leaves the permission bits only. A newly created file would not have 0640 by
    // itself, so the mode has to be carried over.
    EXPECT_EQ(m_tree.Mode("target") & 07777, 0640u);
    EXPECT_TRUE(TemporariesIn(m_tree.Root()).empty());

    // From equal to To: the original bytes are read, then replaced.
    ContentCopyRequest self{Utf8ToWide(m_tree.Path("target")), Utf8ToWide(m_tree.Path("target")),
                            u"", 0, 3, 0, 0};
    // The first copy has already changed the target, so the expectation starts from its present 17
    // bytes. Inserting their first three in front gives "0ab" + "0ab23456789ABCDEF"; writing over
    // the file while reading it would spoil that.
    const std::string before = ReadAll(m_tree.Path("target"));
    ASSERT_TRUE(RunContentCopy(self, error)) << WideToUtf8(error);
    EXPECT_EQ(ReadAll(m_tree.Path("target")), before.substr(0, 3) + before);
}

// Bool() yields false and true, so each TEST_P above runs once per copy path.
INSTANTIATE_TEST_SUITE_P(InKernelAndBuffer, ContentCopy, ::testing::Bool());

TEST(ContentCopyFailures, EachLeavesTheTargetAndNoResult)
{
    TempTree tree;
    tree.File("to", kTo, 0600);
    tree.File("from", kFrom);
    tree.File("exists", "old");
    // A file of the user's named as temporaries once were is no business
    // of the job's.
    tree.File("to.~tmp", "someone else's");
    tree.Folder("folder");
    // A plain open of a FIFO for reading waits for a writer, so the job has to refuse it without
    // hanging.
    ASSERT_EQ(::mkfifo(tree.Path("fifo").c_str(), 0644), 0);
    const WString to = Utf8ToWide(tree.Path("to"));
    const WString from = Utf8ToWide(tree.Path("from"));
    const struct
    {
        const char* what;
        ContentCopyRequest request;
        const char* leftOver; // a file the case must not remove
    } cases[] = {
        {"result exists", {from, to, Utf8ToWide(tree.Path("exists")), 0, 1, 0, 0}, "exists"},
        {"result is From", {from, to, from, 0, 1, 0, 0}, "from"},
        {"From missing", {Utf8ToWide(tree.Path("nope")), to, Utf8ToWide(tree.Path("r1")), 0, 1, 0, 0}, nullptr},
        {"To a FIFO", {from, Utf8ToWide(tree.Path("fifo")), Utf8ToWide(tree.Path("r2")), 0, 1, 0, 0}, "fifo"},
        {"To a folder", {from, Utf8ToWide(tree.Path("folder")), Utf8ToWide(tree.Path("r3")), 0, 1, 0, 0}, "folder"},
        {"no result at all", {from, u"", u"", 0, 1, 0, 0}, nullptr},
    };
    for (const auto& c : cases)
    {
        WString error;
        EXPECT_FALSE(RunContentCopy(c.request, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // All three names are looked for after each case, so a result made under another case's
        // name shows as well.
        for (const char* made : {"r1", "r2", "r3"})
            EXPECT_FALSE(tree.Exists(made)) << c.what;
        if (c.leftOver)
        {
            EXPECT_TRUE(tree.Exists(c.leftOver)) << c.what;
        }
    }
    EXPECT_EQ(ReadAll(tree.Path("to")), kTo);
    EXPECT_EQ(ReadAll(tree.Path("exists")), "old");
    EXPECT_EQ(ReadAll(tree.Path("to.~tmp")), "someone else's");
}

TEST(ContentCopyFailures, FileSizeLimitMidCopyKeepsTheTarget)
{
    TempTree tree;
    const std::string to(3 << 20, 't');
    const std::string from(3 << 20, 'f');
    tree.File("to", to);
    tree.File("from", from);
    for (bool kernel : {true, false})
    {
        // Set before the fork, so that the child inherits the chosen path.
        SetContentCopyInKernel(kernel);
        // A child process takes the limit: a write past 2 MiB fails there.
        const pid_t pid = ::fork();
        // The child takes the limit because a lowered hard limit cannot be raised again without
        // privilege. It leaves through _exit, so neither the tree's destructor nor the rest of the
        // test runs twice.
        if (pid == 0)
        {
            // By default SIGXFSZ ends the process. Once it is ignored, the write fails with EFBIG
            // instead, and the job has an error to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{2 << 20, 2 << 20};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            // Replace mode inserting 1 MiB at 1 MiB: the prefix and the copied block fill exactly
            // 2 MiB, so the limit strikes when the target's tail is due.
            ContentCopyRequest request{Utf8ToWide(tree.Path("from")), Utf8ToWide(tree.Path("to")),
                                       u"", 0, 1 << 20, 1 << 20, 0};
            WString error;
            const bool ok = RunContentCopy(request, error);
            const bool said = error.find(u"File too large") != WString::npos;
            ::_exit(!ok && said ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // The exit code means something only if the child ended by itself, so a child killed by a
        // signal fails here too.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "in kernel " << kernel;
        EXPECT_EQ(ReadAll(tree.Path("to")), to);
        EXPECT_TRUE(TemporariesIn(tree.Root()).empty());
    }
    SetContentCopyInKernel(true);
}

TEST(ContentCopyFailures, AFileShrinkingMidCopyFailsTheJob)
{
    // The To file loses its end after the first block: the splice would be
    // short, so the job fails and leaves no result.
    struct Shrinker : ProgressCounter
    {
        bool SetDone(uint64_t done) override
        {
            // Cuts the file once, and only after some bytes have been reported, so the job has
            // already started with the full length. shrunk records that the truncation really
            // worked.
            if (done > 0 && !shrunk)
                shrunk = ::truncate(path.c_str(), 1 << 20) == 0;
            return ProgressCounter::SetDone(done);
        }
        std::string path;
        bool shrunk = false;
    };
    for (bool kernel : {true, false})
    {
        // A new tree for each pass, since the To file has been cut to 1 MiB by the pass before.
        TempTree tree;
        tree.File("to", std::string(3 << 20, 't'));
        tree.File("from", "abc");
        SetContentCopyInKernel(kernel);
        Shrinker progress;
        progress.path = tree.Path("to");
        // Phase 1 moves 2 MiB in (at least) two blocks when in-kernel steps
        // are refused; in-kernel, the third phase finds the end gone.
        ContentCopyRequest request{Utf8ToWide(tree.Path("from")), Utf8ToWide(tree.Path("to")),
                                   Utf8ToWide(tree.Path("res")), 0, 3, 2 << 20, 0};
        WString error;
        EXPECT_FALSE(RunContentCopy(request, error, nullptr, &progress)) << "in kernel " << kernel;
        EXPECT_TRUE(progress.shrunk);
        // The wording tells this failure from others, such as a file that could not be opened.
        EXPECT_NE(error.find(u"shorter"), WString::npos) << WideToUtf8(error);
        EXPECT_FALSE(tree.Exists("res"));
    }
    SetContentCopyInKernel(true);
}

TEST_F(ContentCopyJobRun, ThroughTheRegistryWithItsEightWords)
{
    m_tree.File("to", kTo);
    m_tree.File("from", kFrom);
    // Offsets above 4 GiB go through both halves of their words.
    const ContentCopyRequest big{u"a", u"b", u"c", 0x100000002ull, 0x300000004ull,
                                 0x500000006ull, 0xFFFFFFFFFFFFFFFFull};
    // Each 64-bit number takes two words, the low half first: 0x100000002 becomes 2 and 1, and the
    // high half of 0x500000006 lands in words[5].
    uint32_t words[8];
    PackContentCopyOptions(big, words);
    EXPECT_EQ(words[0], 2u);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[5], 5u);
    IContentCopy info;
    std::copy(std::begin(words), std::end(words), info.m_nOptions);
    const ContentCopyRequest back = UnpackContentCopy(info);
    EXPECT_EQ(back.copyCount, big.copyCount);
    EXPECT_EQ(back.replaceOffset, big.replaceOffset);
    EXPECT_EQ(back.replaceCount, big.replaceCount);

    // The replaced range runs to the target's end, so the file shrinks from 16 to 12 bytes:
    // "01234567" + "efgh".
    ContentCopyRequest request{Utf8ToWide(m_tree.Path("from")), Utf8ToWide(m_tree.Path("to")),
                               u"", 4, 4, 8, 8};
    EXPECT_TRUE(Run(request));
    EXPECT_EQ(ReadAll(m_tree.Path("to")), kTo.substr(0, 8) + kFrom.substr(4, 4));
    EXPECT_TRUE(m_messages.empty());
    // A job that does nothing says why.
    request.from = Utf8ToWide(m_tree.Path("gone"));
    EXPECT_FALSE(Run(request));
    // ASSERT, because the next line indexes the list. The first run added nothing, so the one
    // message belongs to the second.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("gone"), std::string::npos) << m_messages[0];
}

TEST(ContentCopyRules, DialogOkPaths)
{
    TempTree tree;
    tree.Folder("here");
    // Only here/f.bin exists. The "there" folder is never made, so its paths have to be joined
    // without it being on disk.
    tree.File("here/f.bin");
    const WString here = Utf8ToWide(tree.Path("here"));
    const WString there = Utf8ToWide(tree.Path("there"));
    const struct
    {
        WString from, to, result;
        // False empties the result, which turns the request into replace mode; a result name typed
        // before is dropped.
        bool checked;
        WString wantFrom, wantTo, wantResult;
    } cases[] = {
        {u"f.bin", u"g.bin", u"r.bin", true, here + u"/f.bin", there + u"/g.bin", there + u"/r.bin"},
        {here + u"/f.bin", u"", u"", true, here + u"/f.bin", u"", u""},
        {u"f.bin", u"g.bin", u"sub/r.bin", true, here + u"/f.bin", there + u"/g.bin", u"sub/r.bin"},
        {u"f.bin", u"g.bin", u"r.bin", false, here + u"/f.bin", there + u"/g.bin", u""},
    };
    for (const auto& c : cases)
    {
        ContentCopyRequest request{c.from, c.to, c.result};
        // A bare name is joined to a folder: From to here, To and the result to there. A path that
        // has a slash, such as sub/r.bin, and an empty one stay as they are.
        ApplyContentCopyDialogRules(here, there, c.checked, request);
        EXPECT_EQ(WideToUtf8(request.from), WideToUtf8(c.wantFrom));
        EXPECT_EQ(WideToUtf8(request.to), WideToUtf8(c.wantTo));
        EXPECT_EQ(WideToUtf8(request.result), WideToUtf8(c.wantResult));
    }
}

TEST(ContentCopyRules, PanelChecksInOrder)
{
    TempTree tree;
    tree.Folder("dir");
    tree.File("file");
    const WString dir = Utf8ToWide(tree.Path("dir"));
    const WString file = Utf8ToWide(tree.Path("file"));
    const WString fresh = Utf8ToWide(tree.Path("fresh"));
    // Each row clears the fault reported by the row before, so the first three fix the order From,
    // To, result. An empty result passes, since it means replace mode.
    const struct
    {
        ContentCopyRequest request;
        const char* start; // empty: passes
        WString path;
    } cases[] = {
        {{dir, dir, dir}, "Copy from file is directory. Should be file name:", dir},
        {{file, dir, dir}, "Copy to file is directory. Should be file name:", dir},
        {{file, file, dir},
         "Copy to result file is existing directory. Should be non existing file name:", dir},
        {{file, file, file}, "Copy to result file is existing file. Should be non existing file name:",
         file},
        {{file, file, fresh}, "", u""},
        {{file, file, u""}, "", u""},
    };
    for (const auto& c : cases)
    {
        const std::string text = WideToUtf8(CheckContentCopyPaths(c.request));
        const std::string want = *c.start ? std::string(c.start) + "\n" + WideToUtf8(c.path) : "";
        EXPECT_EQ(text, want);
    }
}
