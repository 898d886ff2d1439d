// Named objects two processes of one user share: shared memory, robust
// mutexes, FIFO events in the private runtime folder, and one wait over
// several of them.
#include "platform/FolderChanges.h"
#include "platform/NamedFifo.h"
#include "platform/PrivateTemp.h"
#include "platform/ProcessMutex.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedMemory.h"
#include "platform/WaitObjects.h"
#include "tests/support/DyingHolder.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A name no other test run uses.
std::string UniqueName(const char* what)
{
    // Names of shared objects hold for the whole system. The pid keeps runs at the same time apart
    // and the counter keeps names within one run apart, as in VarkelTest_memory_1234_1.
    static int serial = 0;
    return std::string("VarkelTest_") + what + "_" + std::to_string(::getpid()) + "_" +
           std::to_string(++serial);
}

// Makes an object the way another program might have, bypassing the
// class's own rules.
void MakeRawObject(const std::string& name, size_t size, mode_t mode)
{
    // The leading slash belongs to shm_open; the callers pass the bare name, as they do to the
    // classes. An object that exists already is a failure and is not reused.
    const int fd = ::shm_open(("/" + name).c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    ASSERT_GE(fd, 0);
    // The mode given at creation is cut by the umask: with 022, 0606 would become 0604. Setting it
    // again makes it exact, which the cases about modes rely on.
    ASSERT_EQ(::fchmod(fd, mode), 0);
    // Growing the object fills it with zeros, so it has the right size but no content.
    ASSERT_EQ(::ftruncate(fd, off_t(size)), 0);
    ::close(fd);
}

TEST(SharedMemory, CreatedExclusivelyAndSeenByTheOpener)
{
    const std::string name = UniqueName("memory");
    SharedMemory made;
    ASSERT_TRUE(made.Create(name, 4096));
    std::memcpy(made.Data(), "hello", 5);
    struct stat st;
    // Linux shows shared memory objects as files in /dev/shm, so the mode can be read there
    // without going through the class.
    ASSERT_EQ(::stat(("/dev/shm/" + name).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // A second mapping in the same process stands in for the other process: both look at the same
    // pages.
    SharedMemory opened;
    ASSERT_TRUE(opened.Open(name, 4096));
    EXPECT_EQ(std::memcmp(opened.Data(), "hello", 5), 0);
    // A second creation of the same name fails and leaves the first.
    SharedMemory again;
    EXPECT_FALSE(again.Create(name, 4096));
    EXPECT_EQ(again.Error(), EEXIST);
    EXPECT_EQ(std::memcmp(opened.Data(), "hello", 5), 0);
    EXPECT_TRUE(SharedMemory::Unlink(name));
    // Mappings outlive the name.
    EXPECT_EQ(std::memcmp(made.Data(), "hello", 5), 0);
    // The name is gone at once, though both mappings can still be read.
    EXPECT_FALSE(SharedMemory::Exists(name));
}

TEST(SharedMemory, TheOpenerRefusesObjectsItCannotTrust)
{
    struct Case
    {
        const char* name;
        size_t size;
        mode_t mode;
        size_t askedSize;
        bool otherOwner;
    };
    // Each object differs in one point only from one that would be accepted, which has the size
    // asked for, mode 0600 and this user as owner. A refusal thus points to that one check.
    const Case cases[] = {
        {"another size", 4096, 0600, 8192, false},
        {"readable by the group", 4096, 0640, 4096, false},
        {"writable by others", 4096, 0606, 4096, false},
        {"another owner", 4096, 0600, 4096, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.otherOwner && !CanActAsOtherUser())
            continue;
        const std::string name = UniqueName("refused");
        MakeRawObject(name, c.size, c.mode);
        if (c.otherOwner)
        {
            ASSERT_EQ(::chown(("/dev/shm/" + name).c_str(), kNobodyUid, kNobodyGid), 0);
        }
        SharedMemory memory;
        EXPECT_FALSE(memory.Open(name, c.askedSize));
        EXPECT_FALSE(memory.IsOpen());
        // A refused open leaves the object where it is, so it has to be removed here.
        SharedMemory::Unlink(name);
    }
    // Names that are no names.
    SharedMemory memory;
    // A name must have at least one character and no slash, not even a leading one, since
    // shm_open's own slash is added elsewhere.
    for (const char* bad : {"", "a/b", "/lead"})
    {
        EXPECT_FALSE(memory.Create(bad, 16)) << bad;
        EXPECT_FALSE(memory.Open(bad, 16)) << bad;
    }
}

TEST(SharedMemory, DiscardedPagesReadAsZerosEverywhere)
{
    const std::string name = UniqueName("discard");
    SharedMemory a;
    ASSERT_TRUE(a.Create(name, 1 << 20, false, 4096));
    SharedMemory b;
    ASSERT_TRUE(b.Open(name, 1 << 20));
    ASSERT_TRUE(a.Reserve(0, 1 << 20));
    std::memset(a.Data(), 'x', 1 << 20);
    // Covers bytes 100 to 300099. With pages of 4096 bytes only those from 4096 up to 299008 lie
    // wholly inside and are dropped; the pages cut by either end are kept, because they also hold
    // bytes outside the range.
    b.Discard(100, 300000);
    const char* bytes = static_cast<const char*>(a.Data());
    EXPECT_EQ(bytes[100], 'x'); // inside the first page: kept
    // Read through the first mapping although the second one discarded it: the pages leave the
    // object itself and not just one view of it.
    EXPECT_EQ(bytes[8192], 0);
    EXPECT_EQ(bytes[300099], 'x'); // inside the last page: kept
    // The range starts right at the end of the object, so even one byte is too much.
    EXPECT_FALSE(a.Reserve(1 << 20, 1));
    SharedMemory::Unlink(name);
}

TEST(ProcessMutex, ALockHeldByAProcessThatDiesIsTakenOverAndSaysSo)
{
    struct Case
    {
        const char* name;
        bool killed; // else the holder ends on its own
    };
    for (const Case& c : {Case{"ends", false}, Case{"killed", true}})
    {
        SCOPED_TRACE(c.name);
        const std::string name = UniqueName("mutex");
        ProcessMutex mutex;
        ASSERT_TRUE(mutex.Create(name));
        // Nothing may go on unless the holder really had the lock; otherwise the result below
        // would say nothing about taking over.
        ASSERT_TRUE(DieHolding(
            [&name]
            {
                // Kept mapped: the kernel marks a dead holder's lock only
                // where the lock still lies in its memory.
                auto* held = new ProcessMutex;
                return held->Open(name) && held->Lock() == ProcessMutex::LockResult::Locked;
            },
            c.killed));
        // The mutex is locked in this case too. The different result tells the caller that the
        // data it guards may have been left half changed.
        EXPECT_EQ(mutex.Lock(), ProcessMutex::LockResult::Recovered);
        mutex.Unlock();
        // Taken over once; the mutex is an ordinary one again.
        EXPECT_EQ(mutex.Lock(), ProcessMutex::LockResult::Locked);
        // The lock is held by this very thread. The try has to return and not wait for itself, and
        // it gives the same result as a real failure.
        EXPECT_EQ(mutex.TryLock(), ProcessMutex::LockResult::Failed);
        mutex.Unlock();
        ProcessMutex::Unlink(name);
    }
}

TEST(ProcessMutex, AnObjectThatIsNoFinishedMutexIsNotOpened)
{
    const std::string name = UniqueName("unready");
    // Owner and mode are right, but the content is all zeros, as when a creator has not yet filled
    // it in. The refusal has to come from what is in the object.
    MakeRawObject(name, 64, 0600);
    ProcessMutex mutex;
    EXPECT_FALSE(mutex.Open(name));
    // After a failed open there is no lock to take, and the call says so by its result.
    EXPECT_EQ(mutex.Lock(), ProcessMutex::LockResult::Failed);
    SharedMemory::Unlink(name);
}

// Gives each test its own empty tree, in which it can set up a runtime folder. The test with a
// table of cases makes a tree for each case instead, since leftovers of one would spoil the next.
class RuntimeFolderTest : public ::testing::Test
{
protected:
    TempTree m_tree;
};

TEST_F(RuntimeFolderTest, IsMadePrivateAndPassedOverWhenNotPrivate)
{
    struct Case
    {
        const char* name;
        std::function<void(const TempTree&)> prepare;
        bool accepted;
        bool needsRoot;
    };
    const Case cases[] = {
        {"made when missing", [](const TempTree&) {}, true, false},
        {"kept when private", [](const TempTree& t) { t.Folder("run/varkel", 0700); }, true, false},
        {"a symlink to a private folder", [](const TempTree& t)
         {
             t.Folder("elsewhere", 0700);
             t.Link("run/varkel", t.Path("elsewhere"));
         },
         false, false},
        {"open to the group", [](const TempTree& t) { t.Folder("run/varkel", 0750); }, false, false},
        {"a file", [](const TempTree& t) { t.File("run/varkel", "x", 0600); }, false, false},
        {"another user's", [](const TempTree& t)
         {
             t.Folder("run/varkel", 0700);
             (void)!::chown(t.Path("run/varkel").c_str(), kNobodyUid, kNobodyGid);
         },
         false, true},
        {"in a runtime folder others may write",
         [](const TempTree& t)
         {
             t.Folder("run/varkel", 0700);
             ::chmod(t.Path("run").c_str(), 01777);
         },
         false, false},
    };
    // Asked for before the loop, as it is what every refused case has to fall back on. The slash
    // at its end is dropped for the comparisons.
    std::string temporary = GetPrivateTempFolder();
    ASSERT_FALSE(temporary.empty());
    temporary.pop_back();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !CanActAsOtherUser())
            continue;
        TempTree tree;
        // Private, so that only what a case does to it or puts in it can lead to a refusal.
        tree.Folder("run", 0700);
        c.prepare(tree);
        ScopedEnv runtime("XDG_RUNTIME_DIR", tree.Path("run").c_str());
        const std::string folder = GetPrivateRuntimeFolder();
        if (c.accepted)
        {
            EXPECT_EQ(folder, tree.Path("run/varkel"));
            // Checked for the folder that was there before as well as for the new one, with the
            // set-id and sticky bits included.
            EXPECT_EQ(tree.Mode("run/varkel") & 07777, 0700u);
        }
        else
        {
            // Passed over for the process's own private folder, where the
            // names are made as ever.
            EXPECT_EQ(folder, temporary);
            // Shows that events follow the fallback too: the name has to appear as an entry in the
            // temporary folder and not under run.
            const std::string name = UniqueName("event");
            NamedEvent event;
            EXPECT_TRUE(event.Create(name));
            EXPECT_TRUE(std::filesystem::exists(temporary + "/" + name));
            NamedEvent::Unlink(name);
        }
    }
    // Without the variable: the process's own private folder too, never a
    // name made from the user id that somebody else could have made first.
    ScopedEnv noRuntime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(GetPrivateRuntimeFolder(), temporary);
}

TEST_F(RuntimeFolderTest, AFolderSetForTheProcessIsUsedOnlyWhenPrivate)
{
    m_tree.Folder("given", 0700);
    // Others could only read and enter this one, not write to it, and that is already too much.
    m_tree.Folder("open", 0755);
    // Leads to the folder that is accepted below, so the link alone is what gets refused.
    m_tree.Link("link", m_tree.Path("given"));
    EXPECT_FALSE(SetPrivateRuntimeFolder(m_tree.Path("open")));
    EXPECT_FALSE(SetPrivateRuntimeFolder(m_tree.Path("link")));
    EXPECT_FALSE(SetPrivateRuntimeFolder("relative"));
    // A refused folder must not have been stored on the way.
    EXPECT_NE(GetPrivateRuntimeFolder(), m_tree.Path("open"));
    ASSERT_TRUE(SetPrivateRuntimeFolder(m_tree.Path("given")));
    // With the variable unset, the answer can come only from the folder set just before.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    EXPECT_EQ(GetPrivateRuntimeFolder(), m_tree.Path("given"));
}

TEST_F(RuntimeFolderTest, EventsKeepASignalGivenBeforeTheWaitAndCountAsOne)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_tree.Root().c_str());
    const std::string name = UniqueName("event");
    NamedEvent made;
    ASSERT_TRUE(made.Create(name));
    // The runtime folder is the tree's root, so the event lies in the varkel folder made below it.
    EXPECT_EQ(m_tree.Mode("varkel/" + name) & 07777, 0600u);
    NamedEvent opened;
    ASSERT_TRUE(opened.Open(name));
    // Set before anybody waits: kept (no lost go-ahead).
    EXPECT_TRUE(made.Set());
    EXPECT_TRUE(made.Set());
    EXPECT_TRUE(opened.Wait(0));
    // Auto-reset: two sets let one wait through.
    EXPECT_FALSE(opened.Wait(20));
    // A name that exists is never made again.
    NamedEvent again;
    EXPECT_FALSE(again.Create(name));
    // Both objects hold the FIFO open, so it goes on working after its name is gone, as the rest
    // of the test shows.
    EXPECT_TRUE(NamedEvent::Unlink(name));
    // A full FIFO is a set event still.
    for (int i = 0; i < 100000; ++i)
        made.Set();
    // So many sets are more than a pipe holds by default on Linux (64 KiB, if each leaves a byte),
    // and none of them may block. One wait then takes the whole pile.
    EXPECT_TRUE(opened.Wait(0));
    // Nothing may be left over, or a later wait would wake for a signal already taken.
    EXPECT_FALSE(opened.Consume());
}

TEST_F(RuntimeFolderTest, AnOpenerRefusesWhatIsNoPrivateFifo)
{
    ScopedEnv runtime("XDG_RUNTIME_DIR", m_tree.Root().c_str());
    // Asking for the folder also makes it, so the cases can put their entries straight into it.
    const std::string folder = GetPrivateRuntimeFolder();
    ASSERT_FALSE(folder.empty());
    struct Case
    {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    // The umask would trim the mode given to mkfifo, so the open FIFO gets its mode by chmod. The
    // symlink leads to a FIFO of mode 0600, so its target gives no reason to refuse it.
    const Case cases[] = {
        {"a file", [](const std::string& p) { ::close(::open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }},
        {"a FIFO open to others", [](const std::string& p)
         {
             ::mkfifo(p.c_str(), 0600);
             ::chmod(p.c_str(), 0666);
         }},
        {"a symlink to a FIFO", [&folder](const std::string& p)
         {
             ::mkfifo((folder + "/target").c_str(), 0600);
             (void)!::symlink((folder + "/target").c_str(), p.c_str());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = UniqueName("bad");
        // Placed under the very name the opener will look up, as if somebody else had been there
        // first.
        c.make(folder + "/" + name);
        NamedFifo fifo;
        EXPECT_FALSE(fifo.Open(name));
        ::unlink((folder + "/" + name).c_str());
        ::unlink((folder + "/target").c_str());
    }
}

TEST(WaitForObjects, TheFirstSignalledWinsAndOnlyItIsTaken)
{
    PollableEvent a;
    PollableEvent b;
    PollableEvent manual;
    // A descriptor of -1 is passed over but keeps its place, so the results below are a = 1,
    // manual = 2 and b = 3.
    const WaitObject objects[] = {
        {-1, WaitReset::Auto},
        {a.Fd(), WaitReset::Auto},
        {manual.Fd(), WaitReset::Manual},
        {b.Fd(), WaitReset::Auto},
    };
    EXPECT_EQ(WaitForObjects(objects, 4, 0), kWaitTimeout);
    // Set in another order than that of the array, to show that the time of setting does not
    // matter.
    b.Set();
    a.Set();
    manual.Set();
    // Index order is priority; an auto-reset object is taken by its win, a
    // manual one stays.
    EXPECT_EQ(WaitForObjects(objects, 4, 0), 1);
    EXPECT_EQ(WaitForObjects(objects, 4, 0), 2);
    // The same answer twice: the manual event hides b, which comes after it, until it is reset.
    EXPECT_EQ(WaitForObjects(objects, 4, 0), 2);
    manual.Reset();
    // The signal of b was kept through three waits that other objects won.
    EXPECT_EQ(WaitForObjects(objects, 4, 0), 3);
    // Both auto-reset events have now been taken by their wins and the manual one is reset, so
    // nothing is left.
    EXPECT_EQ(WaitForObjects(objects, 4, 30), kWaitTimeout);

    // A closed descriptor fails the wait instead of being waited on.
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    ::close(pipeFds[1]);
    // With its writer closed, the read end reports a hang-up and no data. That has to fail the
    // whole wait at once, neither counting as a signal with index 1 nor lasting until the timeout.
    const WaitObject broken[] = {{a.Fd(), WaitReset::Auto}, {pipeFds[0], WaitReset::Auto}};
    EXPECT_EQ(WaitForObjects(broken, 2, 1000), kWaitFailed);
    ::close(pipeFds[0]);
    // Here the number itself no longer names an open descriptor, another condition than the
    // hang-up above, with the same result.
    const WaitObject closed[] = {{pipeFds[0], WaitReset::Auto}};
    EXPECT_EQ(WaitForObjects(closed, 1, 1000), kWaitFailed);
}
} // namespace
