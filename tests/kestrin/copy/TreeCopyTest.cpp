// The copy of local trees on several threads: the same tree as cp -a makes,
// existing targets handled as the answer for all says, everything that
// fails or needs a question left to the walk (which says why), nothing
// under a final name before it is whole, and leftovers of runs that died
// taken away.
#include "tests/kestrin/CopyFixture.h"

#include "base/ErrorPrompt.h"
#include "platform/FileFaults.h"
#include "tests/support/HeldTemporary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
class TreeCopyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        t.Folder("src");
        t.Folder("dst");
    }
    void Setup(CopyDataI& copy)
    {
        copy.SetFolderFrom(Utf8ToWide(t.Path("src")));
        copy.SetFolderTo(Utf8ToWide(t.Path("dst")));
        copy.m_pStopEnum = &stop;
    }
    // Copies on several threads; answers what was left to the walk
    // (relative to src).
    std::vector<std::string> CopyTrees(CopyDataI& copy, std::vector<std::string> rels,
                                       TreeCopy::Existing existing)
    {
        std::vector<WString> sources;
        for (const std::string& rel : rels)
            sources.push_back(Utf8ToWide(t.Path("src/" + rel)));
        copy.CopyLocalTrees(sources, 4, existing);
        std::vector<std::string> left;
        for (const WString& source : sources)
            left.push_back(WideToUtf8(source).substr(t.Path("src/").size()));
        std::sort(left.begin(), left.end());
        return left;
    }

    TempTree t;
    StopFlag stop;
};

// Names in the folder that look like our temporary files.
std::vector<std::string> Temporaries(const std::string& root)
{
    std::vector<std::string> found;
    for (const std::string& item : Listing(root))
        if (item.find("~tmp") != std::string::npos || item.find(".tmp") != std::string::npos)
            found.push_back(item);
    return found;
}

// Kind, mode bits, owner, size, last-write time to the nanosecond, link
// target, streams and bytes of every item, for comparing two trees.
std::vector<std::string> Exactly(const std::string& root)
{
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::end(it); ++it)
    {
        struct stat st;
        const std::string path = it->path().string();
        ::lstat(path.c_str(), &st);
        std::string line = it->path().lexically_relative(root).string() + " " +
                           std::to_string(st.st_mode) + " " + std::to_string(st.st_uid) + ":" +
                           std::to_string(st.st_gid) + " " + std::to_string(st.st_mtim.tv_sec) +
                           "." + std::to_string(st.st_mtim.tv_nsec);
        if (S_ISLNK(st.st_mode))
            line += " -> " + fs::read_symlink(it->path()).string();
        else if (S_ISREG(st.st_mode))
            line += " " + std::to_string(st.st_size) + " " +
                    std::to_string(std::hash<std::string>()(ReadAll(path)));
        for (const std::string& stream : StreamNames(path))
            line += " :" + stream;
        out.push_back(line);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void SetTimes(const std::string& path, time_t seconds, long nanoseconds)
{
    const timespec when[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ::utimensat(AT_FDCWD, path.c_str(), when, AT_SYMLINK_NOFOLLOW);
}
} // namespace

// cp -a is the oracle: folders, files of every size (one larger than a copy
// piece), modes from 0444 to set-id, streams, links with times of their own,
// an empty folder, times to the nanosecond.
TEST_F(TreeCopyTest, TheSameTreeAsCpA)
{
    t.Folder("src/tree/a/b/c");
    t.Folder("src/tree/empty");
    t.File("src/tree/a/big.bin", std::string((8u << 20) * 2 + 12345, 'b'));
    t.File("src/tree/a/empty.txt", "");
    t.File("src/tree/a/b/ro.txt", "read only", 0444);
    t.File("src/tree/a/b/c/tool", "#!/bin/sh\n", 0755);
    t.File("src/tree/setid", "s", 04755);
    t.File("src/tree/streams.txt", "with streams");
    ::setxattr(t.Path("src/tree/streams.txt").c_str(), "user.note", "hello", 5, 0);
    ::setxattr(t.Path("src/tree/a").c_str(), "user.folder", "f", 1, 0);
    for (int i = 0; i < 150; ++i) // more than one worker's portion
        t.File("src/tree/a/b/f" + std::to_string(i), std::to_string(i * i));
    t.Link("src/tree/link", "a/b/ro.txt");
    t.Link("src/tree/a/dangling", "nowhere");
    SetTimes(t.Path("src/tree/link"), 981158400, 123456789);
    SetTimes(t.Path("src/tree/a/dangling"), 981158401, 1);
    for (const char* rel : {"src/tree/a/big.bin", "src/tree/a/b/c", "src/tree/a/b/c/tool",
                            "src/tree/empty", "src/tree/a/b", "src/tree/a", "src/tree"})
        SetTimes(t.Path(rel), 1000000000 + long(std::strlen(rel)), 987654321);
    ::chmod(t.Path("src/tree/a/b/c").c_str(), 0555);
    ASSERT_EQ(std::system(("cp -a " + t.Path("src/tree") + " " + t.Path("oracle")).c_str()), 0);

    ScriptedCopy copy;
    Setup(copy);
    EXPECT_TRUE(CopyTrees(copy, {"tree"}, TreeCopy::Existing::LeaveOver).empty())
        << "nothing was left to the walk";
    copy.CompleteFolders();
    EXPECT_EQ(Exactly(t.Path("dst/tree")), Exactly(t.Path("oracle")));
    EXPECT_EQ(copy.m_nCopiedFiles, 156u);
    EXPECT_EQ(copy.m_nFailures, 0u);
    EXPECT_TRUE(Temporaries(t.Path("dst")).empty());
    ::chmod(t.Path("src/tree/a/b/c").c_str(), 0755);
    ::chmod(t.Path("dst/tree/a/b/c").c_str(), 0755);
    ::chmod(t.Path("oracle/a/b/c").c_str(), 0755);
}

// An existing target: the answer for all decides, and only what someone is
// to be asked about (or what is no file) goes to the walk.
TEST_F(TreeCopyTest, ExistingTargetsFollowTheAnswerForAll)
{
    const struct
    {
        const char* what;
        TreeCopy::Existing existing;
        std::vector<std::string> left;
        std::vector<std::string> dst;
    } cases[] = {
        {"ask: the walk asks",
         TreeCopy::Existing::LeaveOver,
         {"d/file-for-folder", "newer.txt", "older.txt"},
         {"d/", "d/file-for-folder/", "fresh.txt=fresh", "newer.txt=target newer",
          "older.txt=target older"}},
        {"overwrite",
         TreeCopy::Existing::Overwrite,
         {"d/file-for-folder"},
         {"d/", "d/file-for-folder/", "fresh.txt=fresh", "newer.txt=source", "older.txt=source"}},
        {"skip",
         TreeCopy::Existing::Skip,
         {},
         {"d/", "d/file-for-folder/", "fresh.txt=fresh", "newer.txt=target newer",
          "older.txt=target older"}},
        {"only newer",
         TreeCopy::Existing::OnlyNewer,
         {"d/file-for-folder"},
         {"d/", "d/file-for-folder/", "fresh.txt=fresh", "newer.txt=target newer",
          "older.txt=source"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(t.Path("src"));
        std::filesystem::remove_all(t.Path("dst"));
        t.Folder("src/d");
        t.Folder("dst/d");
        t.File("src/fresh.txt", "fresh");
        t.File("src/older.txt", "source");
        t.File("src/newer.txt", "source");
        t.File("src/d/file-for-folder", "a file");
        t.File("dst/older.txt", "target older");
        t.File("dst/newer.txt", "target newer");
        t.Folder("dst/d/file-for-folder");
        SetTimes(t.Path("src/older.txt"), 1500000000, 0);
        SetTimes(t.Path("dst/older.txt"), 1400000000, 0);
        SetTimes(t.Path("src/newer.txt"), 1400000000, 0);
        SetTimes(t.Path("dst/newer.txt"), 1500000000, 0);
        ScriptedCopy copy;
        Setup(copy);
        EXPECT_EQ(CopyTrees(copy, {"d", "fresh.txt", "newer.txt", "older.txt"}, c.existing),
                  c.left);
        copy.CompleteFolders();
        EXPECT_EQ(Listing(t.Path("dst")), c.dst);
    }
}

// A source that cannot be read goes to the walk, which says why; a full disk
// sends everything not yet done there, and nothing partial ever carries a
// final name.
TEST_F(TreeCopyTest, FailuresGoToTheWalkWhichSaysWhy)
{
    t.Folder("src/many");
    for (int i = 0; i < 40; ++i)
        t.File("src/many/f" + std::to_string(i), std::string(size_t(1000 + i), char('a' + i % 26)));
    t.File("src/many/secret", "unreadable");
    ScriptedErrorPrompt prompt({IDIGNORE, IDIGNORE, IDIGNORE, IDIGNORE, IDIGNORE});
    ScopedErrorPrompt installed(&prompt);
    {
        ScopedFileFault fault([](FileOp op, std::string_view name)
                              { return op == FileOp::Open && name.ends_with("/secret") ? EACCES : 0; });
        ScriptedCopy copy;
        Setup(copy);
        EXPECT_EQ(CopyTrees(copy, {"many"}, TreeCopy::Existing::LeaveOver),
                  std::vector<std::string>{"many/secret"});
        EXPECT_EQ(copy.m_nCopiedFiles, 40u);
        WalkAndCopy(copy, {t.Path("src/many/secret")}, &stop);
        copy.CompleteFolders();
        EXPECT_FALSE(t.Exists("dst/many/secret"));
        EXPECT_GE(copy.m_nFailures, 1u);
    }

    // The disk fills after ten files: the rest goes to the walk, which asks.
    std::filesystem::remove_all(t.Path("dst"));
    t.Folder("dst");
    std::atomic<int> writes{0};
    ScopedFileFault full([&](FileOp op, std::string_view)
                         { return op == FileOp::Write && ++writes > 10 ? ENOSPC : 0; });
    ScriptedCopy copy;
    Setup(copy);
    const std::vector<std::string> left = CopyTrees(copy, {"many"}, TreeCopy::Existing::LeaveOver);
    EXPECT_GE(left.size(), 31u);
    EXPECT_LE(copy.m_nCopiedFiles, 10u);
    for (const std::string& item : Listing(t.Path("dst")))
        if (item.back() != '/')
        {
            EXPECT_EQ(item.substr(item.find('=') + 1), ReadAll(t.Path("src/" + item.substr(0, item.find('=')))))
                << item << " is partial";
        }
    EXPECT_TRUE(Temporaries(t.Path("dst")).empty());
    std::vector<std::string> paths;
    for (const std::string& rel : left)
        paths.push_back(t.Path("src/" + rel));
    WalkAndCopy(copy, paths, &stop);
    copy.CompleteFolders();
    ASSERT_GE(prompt.GetRequestCount(), 2u);
    EXPECT_EQ(prompt.GetRequests().back().code, ENOSPC);
}

// A write held midway (as a kill would stop it): the file being written has
// no name yet; once let go, the copy completes.
TEST_F(TreeCopyTest, AFileHeldMidwayHasNoFinalNameYet)
{
    const std::string big((8u << 20) * 3, 'x');
    t.File("src/big.bin", big);
    std::mutex lock;
    std::condition_variable changed;
    bool holding = false, released = false;
    int writes = 0;
    ScopedFileFault hold(
        [&](FileOp op, std::string_view)
        {
            if (op != FileOp::Write)
                return 0;
            std::unique_lock guard(lock);
            if (++writes != 2)
                return 0;
            holding = true;
            changed.notify_all();
            changed.wait(guard, [&] { return released; });
            return 0;
        });
    ScriptedCopy copy;
    Setup(copy);
    std::thread job([&] { CopyTrees(copy, {"big.bin"}, TreeCopy::Existing::LeaveOver); });
    {
        std::unique_lock guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::minutes(2), [&] { return holding; }));
    }
    // Not even a temporary name: the new file is made without one, and a
    // copy killed now leaves nothing behind.
    EXPECT_EQ(Listing(t.Path("dst")), std::vector<std::string>{});
    {
        std::lock_guard guard(lock);
        released = true;
    }
    changed.notify_all();
    job.join();
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")), std::vector<std::string>{"big.bin=" + big});
}

// What runs that died left beside a target goes when the target is written
// again; what a living run writes stays.
TEST_F(TreeCopyTest, LeftoversOfDeadRunsGoWithTheNextCopy)
{
    t.Folder("src/d");
    t.Folder("dst/d");
    t.File("src/d/a.txt", "new a");
    t.File("src/d/b.txt", "new b");
    t.File("dst/d/.a.txt.dead00.tmp", "a dead run's");
    t.File("dst/d/.b.txt.alive0.tmp", "a living run's");
    t.File("dst/d/.c.txt.dead00.tmp", "not this copy's business");
    t.File("dst/d/.a.txt.users0.tmp", "the user's");
    {
        // The dead run held and recorded its temporary, as every writer does.
        const HeldTemporary died(t.Path("dst/d/.a.txt.dead00.tmp"));
    }
    const HeldTemporary living(t.Path("dst/d/.b.txt.alive0.tmp"));
    ScriptedCopy copy;
    Setup(copy);
    EXPECT_TRUE(CopyTrees(copy, {"d"}, TreeCopy::Existing::LeaveOver).empty());
    copy.CompleteFolders();
    EXPECT_EQ(Listing(t.Path("dst")),
              (std::vector<std::string>{"d/", "d/.a.txt.users0.tmp=the user's",
                                        "d/.b.txt.alive0.tmp=a living run's",
                                        "d/.c.txt.dead00.tmp=not this copy's business",
                                        "d/a.txt=new a", "d/b.txt=new b"}));
}
