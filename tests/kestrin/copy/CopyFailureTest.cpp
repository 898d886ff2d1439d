// A move that fails midway (a full disk, a file too large for the target,
// a stop request) loses nothing: every file is either still at its source,
// unchanged, or complete at its target, and no partial file is left.
#include "tests/kestrin/CopyFixture.h"

#include "base/ErrorPrompt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>

namespace
{
// Files of different sizes, some larger than what the failing target takes.
std::map<std::string, std::string> MakeSources(const TempTree& t)
{
    std::map<std::string, std::string> files;
    t.Folder("src/deep");
    for (int i = 0; i < 12; ++i)
    {
        const std::string rel = (i % 3 ? "src/" : "src/deep/") + std::to_string(i) + ".bin";
        std::string content(size_t(7000 + i * 9000), char('a' + i));
        t.File(rel, content);
        files[rel.substr(4)] = content;
    }
    return files;
}

void ExpectNothingLost(const TempTree& t, const std::string& target,
                       const std::map<std::string, std::string>& files, size_t& moved)
{
    moved = 0;
    for (const auto& [rel, content] : files)
    {
        const bool atSource = t.Exists("src/" + rel);
        if (atSource)
            EXPECT_TRUE(ReadAll(t.Path("src/" + rel)) == content)
                << rel << " changed at its source";
        else
        {
            EXPECT_TRUE(ReadAll(target + "/" + rel) == content) << rel << " gone and not complete";
            ++moved;
        }
    }
    // Whatever stands at the target is whole (no partial or temporary file).
    for (const std::string& item : Listing(target))
    {
        if (item.back() == '/')
            continue;
        const size_t eq = item.find('=');
        const std::string rel = item.substr(0, eq);
        ASSERT_TRUE(files.count(rel)) << "left behind: " << rel;
        EXPECT_TRUE(item.substr(eq + 1) == files.at(rel)) << rel << " is partial";
    }
}

void MoveAll(const TempTree& t, const std::string& target, IStopEnum* stop, CopyDataI& copy)
{
    copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
    copy.SetFolderTo(Utf8ToWide(target));
    copy.m_bKeepSource = false;
    copy.m_pStopEnum = stop;
    WalkAndCopy(copy,
                {t.Path("src/deep"), t.Path("src/1.bin"), t.Path("src/2.bin"), t.Path("src/4.bin"),
                 t.Path("src/5.bin"), t.Path("src/7.bin"), t.Path("src/8.bin"),
                 t.Path("src/10.bin"), t.Path("src/11.bin")},
                stop);
    copy.CompleteFolders();
}

// The answers a user may give to every failure, and the non-interactive
// default (Abort).
struct Answering
{
    const char* what;
    int answer;
};

void PrintTo(const Answering& c, std::ostream* os)
{
    *os << c.what;
}
const Answering kAnswers[] = {{"ignore each", IDIGNORE}, {"abort at once", IDABORT}};

class FullDisk : public ::testing::TestWithParam<Answering>
{
};

// A small file system of its own, mounted in a private mount namespace.
TEST_P(FullDisk, MoveOntoAFullDiskLosesNothing)
{
    TempTree t;
    const auto files = MakeSources(t);
    t.Folder("disk");
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("varkel-test", t.Path("disk").c_str(), "tmpfs", 0, "size=160k") != 0)
        GTEST_SKIP() << "cannot mount a small file system here";
    ScriptedErrorPrompt prompt;
    for (int i = 0; i < 100; ++i)
        prompt.AddAnswer(GetParam().answer);
    size_t moved = 0;
    {
        ScopedErrorPrompt installed(&prompt);
        StopFlag stop;
        ScriptedCopy copy;
        MoveAll(t, t.Path("disk/to"), &stop, copy);
        EXPECT_EQ(stop.IsStopRequested(), GetParam().answer == IDABORT);
    }
    ExpectNothingLost(t, t.Path("disk/to"), files, moved);
    EXPECT_GT(moved, 0u) << "the disk took some files";
    EXPECT_LT(moved, files.size()) << "the disk was full before the end";
    ASSERT_GE(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].code, ENOSPC);
    ::umount2(t.Path("disk").c_str(), MNT_DETACH);
}

// A file size limit makes the larger files fail midway through their writes.
TEST_P(FullDisk, MoveOfFilesTooLargeForTheTargetLosesNothing)
{
    TempTree t;
    const auto files = MakeSources(t);
    ScriptedErrorPrompt prompt;
    for (int i = 0; i < 100; ++i)
        prompt.AddAnswer(GetParam().answer);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 50000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    StopFlag stop;
    {
        ScopedErrorPrompt installed(&prompt);
        ScriptedCopy copy;
        MoveAll(t, t.Path("to"), &stop, copy);
    }
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    size_t moved = 0;
    ExpectNothingLost(t, t.Path("to"), files, moved);
    EXPECT_GT(moved, 0u);
    EXPECT_LT(moved, files.size());
    ASSERT_GE(prompt.GetRequestCount(), 1u);
    EXPECT_EQ(prompt.GetRequests()[0].code, EFBIG);
    EXPECT_EQ(stop.IsStopRequested(), GetParam().answer == IDABORT);
}

INSTANTIATE_TEST_SUITE_P(Answers, FullDisk, ::testing::ValuesIn(kAnswers));

// A stop request while a file is being written: that file stays at its
// source, the ones before it are moved, nothing after it is touched.
TEST(CopyStop, StopMidwayLosesNothing)
{
    class StoppingCopy : public ScriptedCopy
    {
    public:
        void AddBytes(uint64_t count) override
        {
            ScriptedCopy::AddBytes(count);
            if (m_nCopiedBytes >= m_stopAfter && m_pStopEnum)
                m_pStopEnum->RequestStop();
        }
        uint64_t m_stopAfter = 0;
    };
    // The large file is read in several blocks: a stop after the first of
    // them comes while it is being written.
    const uint64_t kLarge = 20u << 20;
    for (const uint64_t after : {uint64_t(1), uint64_t(60000), uint64_t(10u << 20)})
    {
        TempTree t;
        auto files = MakeSources(t);
        const std::string large(kLarge, 'L');
        t.File("src/deep/large.bin", large);
        files["deep/large.bin"] = large;
        StopFlag stop;
        StoppingCopy copy;
        copy.m_stopAfter = after;
        MoveAll(t, t.Path("to"), &stop, copy);
        size_t moved = 0;
        ExpectNothingLost(t, t.Path("to"), files, moved);
        EXPECT_TRUE(stop.IsStopRequested());
        EXPECT_LT(moved, files.size()) << after;
        if (after > 1000000)
        {
            EXPECT_TRUE(t.Exists("src/deep/large.bin")) << "stopped while it was written";
            EXPECT_FALSE(t.Exists("to/deep/large.bin"));
        }
    }
}
} // namespace
