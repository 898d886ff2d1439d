// The program's own temporary folders: one parent of the user's own, a
// locked folder per run, and a start-up clean-up that removes only what
// runs that ended (killed ones too) can be proven to have made.
#include "platform/PrivateTemp.h"
#include "platform/FileAccess.h"
#include "platform/FileCopy.h"
#include "platform/FileFaults.h"
#include "platform/FileHandle.h"
#include "platform/FolderListing.h"
#include "tests/support/ChildEnd.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/SmallDisks.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
struct stat StatOf(const std::string& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

bool IsFolder(const std::string& path)
{
    return S_ISDIR(StatOf(path).st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string Uid()
{
    return std::to_string(::geteuid());
}

// A run of the program's in a child process: `work` runs there, then the
// child waits until it is killed. Answers the child's pid once `work` is
// done, or -1. The process's own folder must be gone first, so that the
// child makes one of its own.
pid_t StartRun(const std::function<bool()>& work)
{
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0)
    {
        const char done = work() ? '1' : '0';
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char done = 0;
    const bool ok = ::read(ready[0], &done, 1) == 1 && done == '1';
    ::close(ready[0]);
    if (!ok)
    {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    return child;
}

void Kill(pid_t pid)
{
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

// What a run does that writes beside a target: a temporary there (locked
// and recorded) and an index folder in its own folder.
bool WriteBeside(const std::string& folder)
{
    const std::string own = GetPrivateTempFolder();
    FileHandle at(OpenFolder(folder));
    std::string temp;
    FileHandle out(CreateTempFileInFolder(at.Get(), "target.txt", 0600, temp));
    if (own.empty() || !out.IsValid() || ::write(out.Get(), "half", 4) != 4)
        return false;
    if (::mkdir((own + "index").c_str(), 0700) != 0)
        return false;
    const int fd = ::open((own + "index/part.idx").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    (void)out.Release(); // held until the process dies
    return fd >= 0;
}

// The names in `folder` that start with `prefix`.
std::vector<std::string> NamesIn(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    std::vector<FolderEntry> entries;
    FileHandle fd(OpenFolder(folder));
    if (fd.IsValid() && ReadFolderEntries(fd.Get(), entries))
        for (const FolderEntry& e : entries)
            if (e.name.rfind(prefix, 0) == 0)
                names.push_back(e.name);
    return names;
}

void Touch(const std::string& path, time_t when)
{
    const timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}
} // namespace

TEST(PrivateTemp, TheParentIsTheProgramsFolderInThePrivateRuntimeFolderElseInTmp)
{
    TempTree tree;
    tree.Folder("tmp", 01777);
    tree.Folder("runtime", 0700);
    tree.Folder("open-runtime", 0777);
    tree.Folder("group-runtime", 0770);
    tree.Link("linked-runtime", tree.Path("runtime"));
    const std::string tmp = tree.Path("tmp/varkel-" + Uid() + "/");
    const std::string runtime = tree.Path("runtime");
    const std::string runtimeSlash = runtime + "/";
    const std::string open = tree.Path("open-runtime");
    const std::string group = tree.Path("group-runtime");
    const std::string linked = tree.Path("linked-runtime");
    const std::string missing = tree.Path("missing");
    const struct
    {
        const char* what;
        const char* runtime; // null: unset
        std::string expected;
    } cases[] = {
        {"the user's own runtime folder", runtime.c_str(), runtime + "/varkel/"},
        {"with a trailing slash", runtimeSlash.c_str(), runtime + "/varkel/"},
        {"no runtime folder", nullptr, tmp},
        {"an empty value", "", tmp},
        {"a relative value", "runtime", tmp},
        {"a missing folder", missing.c_str(), tmp},
        {"a folder everybody may write", open.c_str(), tmp},
        {"a folder the group may write", group.c_str(), tmp},
        {"a link to a folder", linked.c_str(), tmp},
    };
    const ScopedEnv tmpdir("TMPDIR", tree.Path("tmp").c_str());
    for (const auto& c : cases)
    {
        const ScopedEnv xdg("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(GetPrivateTempParent(), c.expected) << c.what;
        const struct stat st = StatOf(c.expected);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << c.what;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << c.what;
    }
}

// A parent that is not the user's own private folder is never used: the
// run works in a fresh folder of its own that no run sweeps, says why, and
// nothing in the refused parent is touched.
TEST(PrivateTemp, AParentThatIsNotTheUsersOwnIsRefusedAndNothingInItIsTouched)
{
    TempTree tree;
    tree.Folder("tmp", 01777);
    const std::string parent = tree.Path("tmp/varkel-" + Uid());
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmpdir("TMPDIR", tree.Path("tmp").c_str());
    // Something in the parent that looks like an ended run of ours.
    const auto plantRun = [&](const std::string& in)
    {
        tree.Folder(in.substr(tree.Root().size() + 1) + "/run-abc123", 0700);
        tree.File(in.substr(tree.Root().size() + 1) + "/run-abc123/varkel-run.lock",
                  "varkel run 1\n", 0600);
    };
    tree.Folder("elsewhere", 0700);
    const struct
    {
        const char* what;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a link to a folder of the user's",
         [&]
         {
             plantRun(tree.Path("elsewhere"));
             tree.Link("tmp/varkel-" + Uid(), tree.Path("elsewhere"));
         },
         "link"},
        {"another user's folder",
         [&]
         {
             tree.Folder("tmp/varkel-" + Uid(), 0700);
             plantRun(parent);
             ::chown(parent.c_str(), kNobodyUid, kNobodyGid);
         },
         "owned by user id 65534"},
        {"a folder open to everybody",
         [&]
         {
             tree.Folder("tmp/varkel-" + Uid(), 0777);
             plantRun(parent);
         },
         "mode 0777"},
        {"a file", [&] { tree.File("tmp/varkel-" + Uid(), "x", 0600); }, "not a folder"},
    };
    for (const auto& c : cases)
    {
        if (std::string(c.said).find("65534") != std::string::npos && ::geteuid() != 0)
            continue; // only root gives a folder away
        RemovePrivateTempFolder();
        TakePrivateTempNotes();
        c.make();
        const PrivateTempParent checked = CheckPrivateTempParent();
        EXPECT_EQ(checked.folder, "") << c.what;
        EXPECT_NE(checked.refusal.find(c.said), std::string::npos)
            << c.what << ": " << checked.refusal;

        const StaleRunsSweep swept = RemoveStalePrivateTempFolders();
        EXPECT_EQ(swept.folders, 0u) << c.what;
        ASSERT_EQ(swept.notes.size(), 1u) << c.what;
        EXPECT_NE(swept.notes[0].find(c.said), std::string::npos) << swept.notes[0];

        // The run still has a folder, of its own, outside the refused one.
        const std::string own = GetPrivateTempFolder();
        ASSERT_FALSE(own.empty()) << c.what;
        EXPECT_EQ(own.rfind(tree.Path("tmp/varkel-"), 0), 0u) << own;
        EXPECT_NE(own.rfind(parent + "/", 0), 0u) << own;
        EXPECT_EQ(StatOf(own).st_mode & 07777, 0700u) << own;
        const std::vector<std::string> notes = TakePrivateTempNotes();
        ASSERT_EQ(notes.size(), 1u) << c.what;
        EXPECT_NE(notes[0].find(c.said), std::string::npos) << notes[0];
        RemovePrivateTempFolder();

        if (IsFolder(parent))
        {
            EXPECT_TRUE(Exists(parent + "/run-abc123/varkel-run.lock")) << c.what;
        }
        EXPECT_TRUE(Exists(parent)) << c.what;
        std::filesystem::remove_all(parent);
        std::filesystem::remove_all(tree.Path("elsewhere/run-abc123"));
    }
}

TEST(PrivateTemp, AFullDiskGivesNoFolderAndTheRunGoesOn)
{
    TempTree tree;
    tree.Folder("full", 01777);
    SmallDisks disks;
    if (!disks.Enter())
        GTEST_SKIP() << disks.Why();
    // A file system with no inode left: no folder can be made on it.
    if (::mount("varkel-test", tree.Path("full").c_str(), "tmpfs", 0, "size=64k,nr_inodes=1") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmpdir("TMPDIR", tree.Path("full").c_str());
    RemovePrivateTempFolder();
    const PrivateTempParent checked = CheckPrivateTempParent();
    EXPECT_EQ(checked.folder, "");
    EXPECT_NE(checked.refusal.find("No space left on device"), std::string::npos)
        << checked.refusal;
    EXPECT_EQ(RemoveStalePrivateTempFolders().folders, 0u);
    EXPECT_EQ(GetPrivateTempFolder(), "");
    TakePrivateTempNotes();
    ::umount2(tree.Path("full").c_str(), MNT_DETACH);
}

TEST(PrivateTemp, TheProcessKeepsOneLockedFolderAndRemovesItWholeWithoutFollowingLinks)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    tree.Folder("outside");
    tree.File("outside/keep.txt", "keep");
    const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    RemovePrivateTempFolder();

    const std::string folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.rfind(tree.Path("runtime/varkel/run-"), 0), 0u) << folder;
    EXPECT_EQ(StatOf(folder).st_mode & 07777, 0700u);
    EXPECT_EQ(GetPrivateTempFolder(), folder) << "the same folder for the whole process";
    // Its lock is held: nobody else can take it.
    const int lock = ::open((folder + "varkel-run.lock").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_NE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    ::close(lock);
    ASSERT_EQ(::mkdir((folder + "inner").c_str(), 0700), 0);
    const int fd = ::open((folder + "inner/file").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::symlink(tree.Path("outside").c_str(), (folder + "link").c_str()), 0);

    RemovePrivateTempFolder();
    EXPECT_FALSE(Exists(folder));
    EXPECT_TRUE(tree.Exists("outside/keep.txt")) << "a link inside is removed, not followed";

    const std::string next = GetPrivateTempFolder();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, folder);
    RemovePrivateTempFolder();
}

TEST(PrivateTemp, AnotherUserGetsAFolderOfItsOwnAndCannotEnterThisOne)
{
    if (!CanActAsOtherUser())
        GTEST_SKIP() << "needs root to run a second user";
    TempTree tree;
    ::chmod(tree.Root().c_str(), 0755);
    tree.Folder("tmp", 01777);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmpdir("TMPDIR", tree.Path("tmp").c_str());
    RemovePrivateTempFolder();
    const std::string mine = GetPrivateTempFolder();
    ASSERT_FALSE(mine.empty());
    // The child starts without a folder, as a new process does.
    RemovePrivateTempFolder();
    const std::string other = tree.Path("tmp/varkel-" + Uid() + "/planted");

    const int status = RunAsOtherUser(
        [&]
        {
            const std::string theirs = GetPrivateTempFolder();
            if (theirs.empty() ||
                theirs.rfind(tree.Path("tmp/varkel-" + std::to_string(kNobodyUid) + "/run-"), 0) !=
                    0 ||
                StatOf(theirs).st_uid != kNobodyUid)
                return 1;
            // Nothing can be read from or planted in the first user's parent.
            if (::open(other.c_str(), O_CREAT | O_WRONLY, 0600) >= 0 || errno != EACCES)
                return 3;
            if (::symlink("/etc/passwd", other.c_str()) == 0 || errno != EACCES)
                return 4;
            return 0;
        });
    EXPECT_EQ(status, 0) << "1: no own folder, 3/4: entered the other's";
}

// The start-up clean-up, in the private runtime folder and in /tmp: the
// folders and temporaries of a run that was killed go; a living run's, the
// process's own, and every folder or file of the user's stay, whatever its
// name, age or content.
TEST(PrivateTemp, OnlyWhatKilledRunsProvablyMadeIsRemovedAtTheStart)
{
    for (const bool runtimeSet : {true, false})
    {
        TempTree tree;
        tree.Folder("tmp", 01777);
        tree.Folder("runtime", 0700);
        tree.Folder("work", 0755);
        tree.Folder("photos", 0755);
        tree.File("photos/beach.txt", "sand");
        const ScopedEnv xdg("XDG_RUNTIME_DIR", runtimeSet ? tree.Path("runtime").c_str() : nullptr);
        const ScopedEnv tmpdir("TMPDIR", tree.Path("tmp").c_str());
        const std::string where = runtimeSet ? "runtime" : "tmp";
        const std::string parent = GetPrivateTempParent();
        ASSERT_FALSE(parent.empty());
        const std::string parentRel = parent.substr(tree.Root().size() + 1);

        // The user's own folders and files, named like the program's.
        const std::vector<std::string> users = {
            "tmp/varkel-photos/beach.txt",
            "tmp/varkel-master/src/main.c",
            "tmp/varkel-abc123/x",
            "runtime/varkel-backup/a/b/c.txt",
            "runtime/varkel-corpus/doc.txt",
            parentRel + "run-abc123/notes.txt",       // no lock file
            parentRel + "run-nomark/varkel-run.lock", // no mark of ours
            parentRel + "run-fifo12/data.txt",        // its lock a FIFO
            parentRel + "run-link12/data.txt",        // its lock a link
            "work/.target.txt.abcdef.tmp",
            "work/.target.txt.replace-Ab12Cd",
            "work/target.txt.~tmp",
            "work/target.txt.0.~tmp",
        };
        for (const std::string& rel : users)
        {
            tree.Folder(rel.substr(0, rel.rfind('/')), 0700);
            tree.File(rel, "the user's", 0600);
        }
        ASSERT_EQ(::mkfifo(tree.Path(parentRel + "run-fifo12/varkel-run.lock").c_str(), 0600), 0);
        tree.File("marked.lock", "varkel run 1\n", 0600);
        tree.Link(parentRel + "run-link12/varkel-run.lock", tree.Path("marked.lock"));
        tree.Link("tmp/varkel-pics12", tree.Path("photos"));
        tree.Link(parentRel + "run-dir123", tree.Path("photos"));
        for (const std::string& rel :
             {std::string("tmp/varkel-photos"), std::string("tmp/varkel-master"),
              std::string("runtime/varkel-backup"), parentRel + "run-abc123"})
            Touch(tree.Path(rel), 1000000000);

        // A run that was killed, and one that lives, each with a temporary
        // beside the target and an index folder in its own folder.
        RemovePrivateTempFolder();
        const pid_t killed = StartRun([&] { return WriteBeside(tree.Path("work")); });
        ASSERT_GT(killed, 0);
        Kill(killed);
        const pid_t living = StartRun([&] { return WriteBeside(tree.Path("work")); });
        ASSERT_GT(living, 0);
        std::vector<std::string> runs = NamesIn(parent, "run-");
        ASSERT_EQ(runs.size(), 7u) << where;
        std::vector<std::string> temps;
        for (const std::string& name : NamesIn(tree.Path("work"), ".target.txt."))
            if (name.size() == std::string(".target.txt.abcdef.tmp").size() &&
                name != ".target.txt.abcdef.tmp")
                temps.push_back(name);
        ASSERT_EQ(temps.size(), 2u) << where;
        const std::string own = GetPrivateTempFolder();

        const StaleRunsSweep swept = RemoveStalePrivateTempFolders();
        EXPECT_EQ(swept.folders, 1u) << where;
        EXPECT_EQ(swept.temporaries, 1u) << where;
        EXPECT_EQ(NamesIn(parent, "run-").size(), 7u)
            << "the killed run's went, this one's came: " << where;
        size_t left = 0;
        for (const std::string& temp : temps)
            left += tree.Exists("work/" + temp) ? 1 : 0;
        EXPECT_EQ(left, 1u) << "the living run's temporary stays, the killed one's goes";
        for (const std::string& rel : users)
            EXPECT_TRUE(tree.Exists(rel)) << where << ": " << rel;
        EXPECT_TRUE(tree.Exists("photos/beach.txt")) << where;
        EXPECT_TRUE(tree.Exists("tmp/varkel-pics12")) << where;
        EXPECT_TRUE(tree.Exists(parentRel + "run-dir123")) << where;
        EXPECT_TRUE(IsFolder(own)) << where;
        // What was kept in the parent is said, each with its reason.
        std::string notes;
        for (const std::string& note : swept.notes)
            notes += note + "\n";
        for (const char* said :
             {"run-abc123 (it has no lock file)", "run-nomark (its lock file carries no mark",
              "run-fifo12 (its lock file is no regular file",
              "run-link12 (its lock file is a link)", "run-dir123 (it is a link or no folder)"})
            EXPECT_NE(notes.find(said), std::string::npos) << said << " in\n" << notes;

        // Once the living run ends, its leftovers go at the next start.
        Kill(living);
        const StaleRunsSweep next = RemoveStalePrivateTempFolders();
        EXPECT_EQ(next.folders, 1u) << where;
        EXPECT_EQ(next.temporaries, 1u) << where;
        for (const std::string& rel : users)
            EXPECT_TRUE(tree.Exists(rel)) << where << ": " << rel;
        RemovePrivateTempFolder();
    }
}

namespace
{
// Runs `work` in a child process and waits for it; false (and the child
// killed) when it has not ended within the bound, which only guards
// against a hang.
bool EndsInChild(const std::function<int()>& work, int& status)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(work());
    status = WaitChildEnd(child, std::chrono::seconds(120));
    return status >= 0;
}

std::vector<std::string> AllNames(const std::string& folder)
{
    return NamesIn(folder, "");
}
} // namespace

// A full disk makes every append to the record fail while threads make
// temporaries and another closes and reopens the run's folder: nobody waits
// for good, the work goes on, and the failure is said once.
TEST(PrivateTemp, ConcurrentWritersAndTheClosingOfTheRunNeverWaitForGoodWhenAppendsFail)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    tree.Folder("work");
    const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    const ScopedEnv tmpdir("TMPDIR", tree.Path("runtime").c_str());
    RemovePrivateTempFolder();
    int status = -1;
    const bool ended = EndsInChild(
        [&]
        {
            FileHandle at(OpenFolder(tree.Path("work")));
            std::string first;
            // The record is open and holds one line: every later append
            // would grow it past the limit.
            if (!FileHandle(CreateTempFileInFolder(at.Get(), "a.txt", 0600, first)).IsValid())
                return 10;
            struct stat record{};
            if (::stat((GetPrivateTempFolder() + "temporaries").c_str(), &record) != 0)
                return 11;
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{rlim_t(record.st_size), rlim_t(record.st_size)};
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 12;
            std::atomic<int> made{0};
            std::atomic<bool> writing{true};
            std::vector<std::thread> writers;
            for (int t = 0; t < 4; ++t)
                writers.emplace_back(
                    [&]
                    {
                        for (int i = 0; i < 300; ++i)
                        {
                            std::string temp;
                            FileHandle fd(CreateTempFileInFolder(at.Get(), "b.txt", 0600, temp));
                            if (fd.IsValid())
                            {
                                ++made;
                                ::unlinkat(at.Get(), temp.c_str(), 0);
                            }
                        }
                    });
            std::thread closer(
                [&]
                {
                    while (writing)
                    {
                        RemovePrivateTempFolder();
                        GetPrivateTempFolder();
                    }
                });
            for (std::thread& w : writers)
                w.join();
            writing = false;
            closer.join();
            size_t said = 0;
            for (const std::string& note : TakePrivateTempNotes())
                said += note.find("cannot be recorded") != std::string::npos ? 1 : 0;
            RemovePrivateTempFolder();
            return made == 4 * 300 && said == 1 ? 0 : 20;
        },
        status);
    ASSERT_TRUE(ended) << "a writer or the closing of the run waited for good";
    EXPECT_EQ(status, 0) << "10-12: set-up, 20: not every temporary made, or not said once";
}

// A writer killed at each step of making its temporary and putting it in
// place: whatever moment it died at, the next start leaves the target
// whole (old or new) and no temporary beside it. Where the file system
// makes no unnamed files the name is recorded first; once the file is in
// place that entry is taken back, so a file the user later gives the same
// name is never taken for the temporary.
TEST(PrivateTemp, AWriterKilledAtAnyStepLeavesNoTemporary)
{
    for (const bool unnamed : {true, false})
        for (int step = 1;; ++step)
        {
            SCOPED_TRACE(std::string(unnamed ? "unnamed" : "named first") + ", step " +
                         std::to_string(step));
            TempTree tree;
            tree.Folder("runtime", 0700);
            tree.Folder("work");
            tree.File("work/target.txt", "old");
            const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
            RemovePrivateTempFolder();
            int ready[2];
            ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
            {
                // Each call of the file layer is a step; the writer is held
                // at the one the test kills it at.
                FileHandle at(OpenFolder(tree.Path("work")));
                int calls = 0;
                bool refused = unnamed;
                SetFileFaultHook(
                    [&](FileOp op, std::string_view name)
                    {
                        if (!refused && op == FileOp::Open && name.ends_with(".tmp"))
                        {
                            refused = true;
                            return EOPNOTSUPP;
                        }
                        if (++calls == step)
                        {
                            (void)!::write(ready[1], "h", 1);
                            for (;;)
                                ::pause();
                        }
                        return 0;
                    });
                std::string temp;
                FileHandle fd(CreateTempFileInFolder(at.Get(), "target.txt", 0600, temp));
                const bool ok = fd.IsValid() && ::write(fd.Get(), "new", 3) == 3 &&
                                RenameInFolder(at.Get(), temp, "target.txt", true);
                // The user's file that takes the temporary's old name.
                tree.File("work/" + temp, "the user's");
                (void)!::write(ready[1], ok ? "d" : "f", 1);
                for (;;)
                    ::pause();
            }
            ::close(ready[1]);
            char said = 0;
            ASSERT_EQ(::read(ready[0], &said, 1), 1);
            ::close(ready[0]);
            Kill(child);
            ASSERT_NE(said, 'f');
            const std::vector<std::string> before = AllNames(tree.Path("work"));
            RemoveStalePrivateTempFolders();
            std::vector<std::string> left = AllNames(tree.Path("work"));
            const std::string target = ReadWholeFile(tree.Path("work/target.txt"));
            EXPECT_TRUE(target == "old" || target == "new") << target;
            if (said == 'h')
                EXPECT_EQ(left, std::vector<std::string>{"target.txt"})
                    << "before the next start: " << ::testing::PrintToString(before);
            else
            {
                // The writer ended its work: the user's file stays.
                EXPECT_EQ(target, "new");
                ASSERT_EQ(left.size(), 2u) << ::testing::PrintToString(left);
                break;
            }
            RemovePrivateTempFolder();
        }
}
