// The folder watcher on real temp folders: what each kind of change says,
// what it does not hear, a folder that goes away, and quitting. The names
// start with Concurrent so ThreadSanitizer runs them too.
#include "jobs/model/DirWatcher.h"
#include "platform/Utf8.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace
{
using namespace std::chrono_literals;

class RecordingSink : public IDirWatcherSink
{
public:
    void OnFolderChange(uint32_t kind) override
    {
        std::lock_guard lock(m_lock);
        m_kinds.insert(kind);
        m_heard.notify_all();
    }
    // Waits (at most a few seconds) until the kind was heard.
    bool Heard(uint32_t kind)
    {
        std::unique_lock lock(m_lock);
        return m_heard.wait_for(lock, 10s, [&] { return m_kinds.count(kind) > 0; });
    }
    std::set<uint32_t> Kinds()
    {
        std::lock_guard lock(m_lock);
        return m_kinds;
    }
    void Clear()
    {
        std::lock_guard lock(m_lock);
        m_kinds.clear();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_heard;
    std::set<uint32_t> m_kinds;
};

// Waits until the watcher's thread is (or is no longer) watching a folder.
bool WaitWatching(const CVRDirWatcher& watcher, bool watching)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (watcher.IsWatching() != watching)
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

bool Rename(const TempTree& t, const std::string& from, const std::string& to)
{
    return std::rename(t.Path(from).c_str(), t.Path(to).c_str()) == 0;
}
} // namespace

TEST(DirWatcher, ConcurrentEachKindOfChange)
{
    TempTree t;
    t.Folder("watched/sub");
    t.File("watched/a.txt", "one");
    t.File("watched/b.txt", "two");
    RecordingSink sink;
    CVRDirWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("watched"))));
    ASSERT_TRUE(WaitWatching(watcher, true));

    // A change inside the subfolder says nothing: only the rename after it,
    // which comes later in the same queue, is heard.
    t.File("watched/sub/inner.txt", "deep");
    ASSERT_TRUE(Rename(t, "watched/a.txt", "watched/c.txt"));
    EXPECT_TRUE(sink.Heard(DIR_WATCHER_FILE_NAME));
    EXPECT_EQ(sink.Kinds(), std::set<uint32_t>{DIR_WATCHER_FILE_NAME});

    t.Folder("watched/sub2");
    EXPECT_TRUE(sink.Heard(DIR_WATCHER_DIR_NAME));

    t.File("watched/b.txt", "written again");
    EXPECT_TRUE(sink.Heard(DIR_WATCHER_ATTRIBUTES));
    watcher.Quit();
}

TEST(DirWatcher, ConcurrentBadFoldersAndAFolderThatGoes)
{
    TempTree t;
    t.Folder("first");
    t.Folder("second");
    t.File("first/x", "x");
    t.File("second/y", "y");
    t.File("plain.txt");
    RecordingSink sink;
    CVRDirWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("first"))));
    ASSERT_TRUE(WaitWatching(watcher, true));

    // Unusable paths are refused and the first folder stays watched.
    EXPECT_FALSE(watcher.WatchFolder(&sink, u""));
    EXPECT_FALSE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("missing"))));
    EXPECT_FALSE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("plain.txt"))));
    ASSERT_TRUE(Rename(t, "first/x", "first/x2"));
    EXPECT_TRUE(sink.Heard(DIR_WATCHER_FILE_NAME));

    // The watched folder deleted: the watcher idles...
    std::remove(t.Path("first/x2").c_str());
    ASSERT_EQ(::rmdir(t.Path("first").c_str()), 0);
    EXPECT_TRUE(WaitWatching(watcher, false));

    // ...until it is given the next folder.
    sink.Clear();
    ASSERT_TRUE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("second"))));
    ASSERT_TRUE(WaitWatching(watcher, true));
    ASSERT_TRUE(Rename(t, "second/y", "second/y2"));
    EXPECT_TRUE(sink.Heard(DIR_WATCHER_FILE_NAME));
    watcher.Quit();
}

// A panel gives its folder again on every refresh: a change right after
// that is still heard, and a watcher just told its first folder says it is
// watching only once the changes that follow reach it.
TEST(DirWatcher, ConcurrentTheSameFolderGivenAgainLosesNoChange)
{
    TempTree t;
    t.Folder("f");
    RecordingSink sink;
    CVRDirWatcher watcher;
    ASSERT_TRUE(watcher.Start());
    ASSERT_TRUE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("f"))));
    ASSERT_TRUE(WaitWatching(watcher, true));
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE(round);
        sink.Clear();
        ASSERT_TRUE(watcher.WatchFolder(&sink, Utf8ToWide(t.Path("f"))));
        t.File("f/" + std::to_string(round), "x");
        ASSERT_TRUE(sink.Heard(DIR_WATCHER_FILE_NAME));
        ASSERT_TRUE(WaitWatching(watcher, true));
    }
    watcher.Quit();
}

// Quitting ends the thread from either state, also when the quit comes at
// once after a new folder (while the thread may be between two cycles).
TEST(DirWatcher, ConcurrentQuitFromEveryState)
{
    TempTree t;
    t.Folder("f");
    RecordingSink sink;
    {
        CVRDirWatcher idle;
        ASSERT_TRUE(idle.Start());
        idle.Quit();
    }
    {
        CVRDirWatcher watching;
        ASSERT_TRUE(watching.Start());
        ASSERT_TRUE(watching.WatchFolder(&sink, Utf8ToWide(t.Path("f"))));
        ASSERT_TRUE(WaitWatching(watching, true));
    } // the destructor quits
    for (int round = 0; round < 50; ++round)
    {
        CVRDirWatcher racing;
        ASSERT_TRUE(racing.Start());
        ASSERT_TRUE(racing.WatchFolder(&sink, Utf8ToWide(t.Path("f"))));
        racing.Quit();
    }
}
