#include "platform/PrivateTemp.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct stat StatOf(const std::string& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

// Runs `child` in a forked process as user and group 65534 ("nobody") and
// answers its exit status; -1 when the fork fails.
template <typename F> int RunAsNobody(F child)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(100);
        ::_exit(child());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
} // namespace

TEST(PrivateTemp, TheParentIsTheRuntimeFolderOnlyWhenItIsTheUsersOwn)
{
    TempTree tree;
    tree.Folder("tmp", 01777);
    tree.Folder("runtime", 0700);
    tree.Folder("open-runtime", 0777);
    tree.Folder("group-runtime", 0770);
    tree.Link("linked-runtime", tree.Path("runtime"));
    const std::string tmp = tree.Path("tmp") + "/";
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
        {"the user's own runtime folder", runtime.c_str(), runtime + "/"},
        {"with a trailing slash", runtimeSlash.c_str(), runtime + "/"},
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
    }
}

TEST(PrivateTemp, EachFolderIsNewAndForTheOwnerOnly)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    const std::string first = MakePrivateTempFolder();
    const std::string second = MakePrivateTempFolder();
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::string& folder : {first, second})
    {
        EXPECT_EQ(folder.rfind(tree.Path("runtime/varkel-"), 0), 0u) << folder;
        EXPECT_EQ(folder.back(), '/');
        const struct stat st = StatOf(folder);
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
        EXPECT_EQ(st.st_uid, ::geteuid()) << folder;
    }

    // A parent the folder cannot be made in answers empty, with the reason.
    const ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmpdir("TMPDIR", tree.Path("missing").c_str());
    errno = 0;
    EXPECT_EQ(MakePrivateTempFolder(), "");
    EXPECT_EQ(errno, ENOENT);
}

TEST(PrivateTemp, TheProcessKeepsOneFolderAndRemovesItWholeWithoutFollowingLinks)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    tree.Folder("outside");
    tree.File("outside/keep.txt", "keep");
    const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    RemovePrivateTempFolder();

    const std::string folder = GetPrivateTempFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(GetPrivateTempFolder(), folder) << "the same folder for the whole process";
    ASSERT_EQ(::mkdir((folder + "inner").c_str(), 0700), 0);
    const int fd = ::open((folder + "inner/file").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::symlink(tree.Path("outside").c_str(), (folder + "link").c_str()), 0);

    RemovePrivateTempFolder();
    EXPECT_FALSE(tree.Exists(folder.substr(tree.Root().size() + 1)));
    EXPECT_TRUE(tree.Exists("outside/keep.txt")) << "a link inside is removed, not followed";

    const std::string next = GetPrivateTempFolder();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, folder);
    RemovePrivateTempFolder();
}

TEST(PrivateTemp, AnotherUserGetsAFolderOfItsOwnAndCannotEnterThisOne)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a second user";
    TempTree tree;
    ::chmod(tree.Root().c_str(), 0755);
    tree.Folder("tmp", 01777);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnv tmpdir("TMPDIR", tree.Path("tmp").c_str());
    const std::string mine = MakePrivateTempFolder();
    ASSERT_FALSE(mine.empty());

    const int status = RunAsNobody(
        [&]
        {
            const std::string theirs = MakePrivateTempFolder();
            if (theirs.empty() || theirs == mine || StatOf(theirs).st_uid != 65534)
                return 1;
            const int fd = ::open((theirs + "index.tmp").c_str(), O_CREAT | O_WRONLY, 0600);
            if (fd < 0)
                return 2;
            ::close(fd);
            // Nothing can be read from or planted in the first user's folder.
            if (::open((mine + "planted").c_str(), O_CREAT | O_WRONLY, 0600) >= 0 ||
                errno != EACCES)
                return 3;
            if (::symlink("/etc/passwd", (mine + "planted").c_str()) == 0 || errno != EACCES)
                return 4;
            return 0;
        });
    EXPECT_EQ(status, 0) << "1: no own folder, 2: cannot write in it, 3/4: entered the other's";
    EXPECT_TRUE(tree.Exists("tmp"));
}

// At start the program removes what runs of its user that died left in the
// parent, and nothing else: a folder a living process holds, one made since
// the start, the process's own, the runtime folder and other names stay.
TEST(PrivateTemp, FoldersOfRunsThatDiedAreRemovedAtTheStart)
{
    TempTree tree;
    tree.Folder("runtime", 0700);
    const ScopedEnv xdg("XDG_RUNTIME_DIR", tree.Path("runtime").c_str());
    RemovePrivateTempFolder();
    const std::string own = GetPrivateTempFolder();
    ASSERT_FALSE(own.empty());
    const std::string dead = MakePrivateTempFolder();
    const std::string living = MakePrivateTempFolder();
    const std::string fresh = MakePrivateTempFolder();
    ASSERT_FALSE(dead.empty() || living.empty() || fresh.empty());
    ASSERT_EQ(::mkdir((dead + "inner").c_str(), 0700), 0);
    tree.Folder("runtime/varkel-" + std::to_string(::geteuid()), 0700);
    tree.Folder("runtime/varkel-other-name", 0700);
    // Everything but `fresh` was last changed long before this start.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    for (const std::string& folder :
         {own, dead, living, tree.Path("runtime/varkel-" + std::to_string(::geteuid())),
          tree.Path("runtime/varkel-other-name")})
        ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), old, 0), 0) << folder;
    // Another process holds `living` as its own.
    const int held = ::open(living.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);

    EXPECT_EQ(RemoveStalePrivateTempFolders(1500000000), 1u);
    EXPECT_FALSE(tree.Exists(dead.substr(tree.Root().size() + 1)));
    for (const std::string& kept :
         {own, living, fresh, tree.Path("runtime/varkel-" + std::to_string(::geteuid())),
          tree.Path("runtime/varkel-other-name")})
        EXPECT_TRUE(S_ISDIR(StatOf(kept).st_mode)) << kept;
    ::close(held);
    RemovePrivateTempFolder();
}
