// The bounded fill of one tree level, on a scripted level and clock, and the
// system lister over folders the tests make.
#include "filemanager/tree/FolderTreeFill.h"

#include "tests/support/FileCallsAsNobody.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace
{
// A level of `count` entries; every `fileEvery`-th one a file; each read
// moves the clock on by `secondsPerEntry`.
class ScriptedLevel : public ITreeEnumerator
{
public:
    // The clock is held by reference and is the same variable the test's time callback returns, so
    // time passes only when an entry is read.
    ScriptedLevel(size_t count, size_t fileEvery, double secondsPerEntry, double& clock)
        : m_count(count), m_fileEvery(fileEvery), m_step(secondsPerEntry), m_clock(clock)
    {
    }
    bool Next(TreeEntry& entry) override
    {
        if (m_read == m_count)
            return false;
        ++m_read;
        m_clock += m_step;
        entry.name = "e" + std::to_string(m_read);
        // Zero is tested first, which also avoids a modulo by zero. With 3, entries 3, 6 and 9 are
        // files; with 2, the even ones are.
        entry.folder = m_fileEvery == 0 || m_read % m_fileEvery != 0;
        return true;
    }
    // Public so that a test can compare what was really taken from the level with the count the
    // fill reports.
    size_t m_read = 0;

private:
    size_t m_count;
    size_t m_fileEvery;
    double m_step;
    double& m_clock;
};
} // namespace

TEST(FolderTreeFillTest, CountAndTimeBoundsAndTheInsertRule)
{
    struct Case
    {
        const char* what;
        size_t entries;
        size_t fileEvery; // 0: folders only
        double secondsPerEntry;
        bool showFiles;
        size_t read;
        size_t inserted;
        bool byCount;
        bool byTime;
    };
    // Exactly 5,000 entries do not trip the count bound; it takes the 5,001st. Time is looked at
    // only at intervals: at 25 ms each, 10 s are used up by entry 400, yet the fill stops at 500,
    // after 12.5 s. With every second entry a file, 5,001 reads hold 2,500 files, which leaves
    // 2,501 folders to insert.
    const Case cases[] = {
        {"small folder", 10, 0, 0.0, false, 10, 10, false, false},
        {"exactly 5,000", 5000, 0, 0.0, false, 5000, 5000, false, false},
        {"20,000 show the first 5,001", 20000, 0, 0.0, false, 5001, 5001, true, false},
        {"25 ms each stops at the first check past 10 s", 20000, 0, 0.025, false, 500, 500, false,
         true},
        {"8 ms each: 8 s at 1,000, 12 s at 1,500", 20000, 0, 0.008, false, 1500, 1500,
         false, true},
        {"hidden files count but are not inserted", 20000, 2, 0.0, false, 5001, 2501, true, false},
        {"shown files are inserted", 9, 3, 0.0, true, 9, 9, false, false},
        {"hidden files of a small folder", 9, 3, 0.0, false, 9, 6, false, false},
    };
    for (const Case& c : cases)
    {
        // The clock starts at 100 rather than 0, so a fill that compared the absolute time with
        // its limit, instead of the time elapsed, would stop too early.
        double now = 100.0;
        ScriptedLevel level(c.entries, c.fileEvery, c.secondsPerEntry, now);
        const TreeFillResult r = FillFolderItems(level, c.showFiles, [&] { return now; });
        EXPECT_EQ(r.read, c.read) << c.what;
        EXPECT_EQ(level.m_read, c.read) << c.what << ": nothing is read past the bound";
        EXPECT_EQ(r.entries.size(), c.inserted) << c.what;
        EXPECT_EQ(r.stoppedByCount, c.byCount) << c.what;
        EXPECT_EQ(r.stoppedByTime, c.byTime) << c.what;
        if (!c.showFiles)
        {
            EXPECT_TRUE(std::all_of(r.entries.begin(), r.entries.end(),
                                    [](const TreeEntry& e) { return e.folder; }))
                << c.what;
        }
    }
}

TEST(FolderTreeFillTest, ACancelledFillStopsBetweenEntries)
{
    double now = 0;
    ScriptedLevel level(100, 0, 0.0, now);
    // The flag is set before the fill begins, so zero reads shows that it is looked at before the
    // first entry is taken.
    std::atomic<bool> cancel{true};
    const TreeFillResult r = FillFolderItems(level, false, [&] { return now; }, &cancel);
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.read, 0u);
}

TEST(FolderTreeFillTest, SystemListerKindsOfEntries)
{
    TempTree tree;
    tree.Folder("d/sub");
    tree.File("d/file.txt");
    tree.Link("d/to-sub", "sub");
    tree.Link("d/to-file", "file.txt");
    tree.Link("d/dangling", "nowhere");
    // This link leads back to the parent of d. It must come out as one entry of the level, marked
    // as both folder and link.
    tree.Link("d/loop", "..");
    ASSERT_EQ(::mkfifo(tree.Path("d/fifo").c_str(), 0644), 0);
    // The name mixes a newline, a tab, a backslash and a colon with two bytes that are not valid
    // UTF-8. It has to come back byte for byte to be found below.
    const std::string odd = std::string("we\nird\t\\:") + "\xff\xfe";
    tree.Folder("d/" + odd);
    tree.Folder("d/" + std::string(255, 'n'));
    {
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string sock = tree.Path("d/sock");
        // The strict comparison leaves room for the terminating zero, which the zeroed structure
        // already provides. With a longer temporary path no socket is made, and the table below
        // does not rely on it.
        if (sock.size() < sizeof addr.sun_path)
        {
            std::copy(sock.begin(), sock.end(), addr.sun_path);
            (void)!::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        }
        ::close(s);
    }

    auto lister = MakeSystemTreeLister();
    TreeLevel level;
    level.path = tree.Path("d");
    int error = -1;
    auto enumerator = lister->Open(level, error);
    ASSERT_TRUE(enumerator) << error;
    // Files are shown here, so that the entries that are not folders reach the result and can be
    // checked too.
    const TreeFillResult r = FillFolderItems(*enumerator, true, SteadyTreeClock());
    struct Expect
    {
        std::string name;
        bool folder;
        bool link;
    };
    // A link takes its folder flag from its target: to-sub is a folder, to-file is not. A dangling
    // link has no target and counts as a link that is not a folder.
    const Expect expected[] = {
        {"sub", true, false},         {"file.txt", false, false},
        {"to-sub", true, true},       {"to-file", false, true},
        {"dangling", false, true},    {"loop", true, true},
        {"fifo", false, false},       {odd, true, false},
        {std::string(255, 'n'), true, false},
    };
    for (const Expect& e : expected)
    {
        // Entries are looked up by name because a directory is read in no fixed order.
        auto it = std::find_if(r.entries.begin(), r.entries.end(),
                               [&](const TreeEntry& t) { return t.name == e.name; });
        ASSERT_NE(it, r.entries.end()) << e.name;
        EXPECT_EQ(it->folder, e.folder) << e.name;
        EXPECT_EQ(it->link, e.link) << e.name;
    }

    // Missing and non-folder levels cannot be opened; a link to a folder
    // lists its target on request.
    level.path = tree.Path("d/gone");
    EXPECT_FALSE(lister->Open(level, error));
    EXPECT_EQ(error, ENOENT);
    level.path = tree.Path("d/file.txt");
    EXPECT_FALSE(lister->Open(level, error));
    level.path = tree.Path("d/to-sub");
    EXPECT_TRUE(lister->Open(level, error));
    // This folder is made only after the fill above, so it plays no part in the table.
    tree.Folder("d/closed", 0);
    {
        // Root is not held back by permission bits, so with root's rights the folder of mode 0
        // would open and the EACCES check would fail.
        FileCallsAsNobody nobody;
        level.path = tree.Path("d/closed");
        EXPECT_FALSE(lister->Open(level, error));
        EXPECT_EQ(error, EACCES);
    }
}
