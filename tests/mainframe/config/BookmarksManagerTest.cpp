/*
 * Checks the text format of the bookmarks file by going through the process-wide list: tests fill
 * the list and compare the bytes Save writes, or write bytes and compare the list Load fills. The
 * file holds one path=offset line per bookmark, in UTF-16 behind a byte-order mark when saved,
 * while loading also takes text without a mark. The fixture empties the shared list around each
 * test and supplies a temporary folder and the manager.
 */
#include "mainframe/config/BookmarksManager.h"

#include "platform/Utf8.h"
#include "tests/support/TempTree.h"
#include "viewers/Bookmarks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace bookmarks_manager_test
{
namespace
{
struct Entry
{
    std::u16string path;
    uint64_t offset;
    bool operator==(const Entry&) const = default;
};

// Copies the shared list in order into comparable values. Entry has no enabled flag, so the flag
// is checked here, and with it every test that lists entries also checks that they are enabled.
std::vector<Entry> ListEntries()
{
    std::vector<Entry> entries;
    const CBookmarks& list = GetBookmarks();
    for (uint32_t i = 0; i < list.GetCount(); ++i)
    {
        EXPECT_TRUE(list.GetAt(i).m_enabled);
        entries.push_back({list.GetAt(i).GetPath(), list.GetAt(i).m_offset});
    }
    return entries;
}

// Puts the mark FF FE before the raw bytes of the char16_t units, two per unit. That mark means
// low byte first, so the result is well formed only on a little-endian machine.
std::string Utf16File(const std::u16string& text)
{
    return std::string("\xFF\xFE") +
           std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

class BookmarksFile : public ::testing::Test
{
protected:
    // The list outlives a test, so it is emptied on both sides: nothing comes in from an earlier
    // test and nothing is left for a later one.
    void SetUp() override { GetBookmarks().Clear(); }
    void TearDown() override { GetBookmarks().Clear(); }

    // Loads the bytes as the bookmarks file.
    std::vector<Entry> LoadBytes(const std::string& bytes)
    {
        m_tree.File("Bookmarks.ini", bytes);
        // Emptied first, so that the entries returned can only come from this Load and not from
        // the previous row of a table.
        GetBookmarks().Clear();
        EXPECT_TRUE(m_manager.Load(Utf8ToWide(m_tree.Path("Bookmarks.ini"))));
        return ListEntries();
    }

    TempTree m_tree;
    CBookmarksManager m_manager;
};
} // namespace

TEST_F(BookmarksFile, SavedBytesAndLoadingThemBack)
{
    // The rows cover a zero offset, a path with '=' in it, a path outside ASCII and the largest
    // 64-bit offset, 2^64 - 1, which a signed parse would lose.
    const std::vector<Entry> saved = {
        {u"/home/u/notes.txt", 0},
        {u"/data/log=old.txt", 12},
        {u"/tmp/\u0434\u0430", 18446744073709551615ull},
    };
    for (const Entry& e : saved)
    {
        Bookmark b;
        b.SetPath(e.path);
        b.m_offset = e.offset;
        GetBookmarks().Add(b, true);
    }
    // Same path and offset as the first entry, but disabled. It is written as a line like the
    // others, since the format has no place for the flag, so it comes back enabled and as a
    // duplicate that is not merged.
    Bookmark disabled;
    disabled.SetPath(u"/home/u/notes.txt");
    disabled.m_offset = 0;
    disabled.m_enabled = false;
    GetBookmarks().Add(disabled, true);

    const std::string path = m_tree.Path("Bookmarks.ini");
    ASSERT_TRUE(m_manager.Save(Utf8ToWide(path)));
    EXPECT_EQ(ReadBytes(path), Utf16File(u"/home/u/notes.txt=0\r\n"
                                         u"/data/log=old.txt=12\r\n"
                                         u"/tmp/\u0434\u0430=18446744073709551615\r\n"
                                         u"/home/u/notes.txt=0\r\n"));

    GetBookmarks().Clear();
    ASSERT_TRUE(m_manager.Load(Utf8ToWide(path)));
    std::vector<Entry> expected = saved;
    expected.push_back({u"/home/u/notes.txt", 0});
    EXPECT_EQ(ListEntries(), expected) << "in order, all enabled, the '=' path whole";
}

// A bookmark in a file reached through an address is kept without the
// address's password, in a file its owner alone can read.
TEST_F(BookmarksFile, AddressesLoseTheirPasswordsAndTheFileIsPrivate)
{
    Bookmark b;
    b.SetPath(u"ftp://u:secret@h/notes.txt");
    b.m_offset = 5;
    GetBookmarks().Add(b, true);
    const std::string path = m_tree.Path("Bookmarks.ini");
    // With an empty umask the 0600 below has to come from Save itself. The result is kept in a
    // variable so that the umask is restored before a failing ASSERT can leave the test.
    const mode_t umask = ::umask(0);
    const bool saved = m_manager.Save(Utf8ToWide(path));
    ::umask(umask);
    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadBytes(path), Utf16File(u"ftp://u@h/notes.txt=5\r\n"));
    EXPECT_EQ(m_tree.Mode("Bookmarks.ini") & 07777, 0600u);
}

TEST_F(BookmarksFile, LinesOfEveryShape)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<Entry> loaded;
    };
    // The split is at the last '=' if a number follows it: "/a/x=y=5" gives "/a/x=y" at 5.
    // Otherwise it is at the first: "/a/x=y=z" gives "/a/x" at 0. The NUL row passes explicit
    // lengths, 9 units for the line and 5 for the path, because a plain literal would end at the
    // NUL.
    const Case cases[] = {
        {"no '=': the whole line at offset 0", Utf16File(u"/a/plain\r\n"), {{u"/a/plain", 0}}},
        {"an offset that is no number", Utf16File(u"/a/b=many\r\n"), {{u"/a/b", 0}}},
        {"digits first", Utf16File(u"/a/b=12x\r\n"), {{u"/a/b", 12}}},
        {"'=' in the path, a number last", Utf16File(u"/a/x=y=5\r\n"), {{u"/a/x=y", 5}}},
        {"'=' in the path, no number last: cut at the first",
         Utf16File(u"/a/x=y=z\r\n"),
         {{u"/a/x", 0}}},
        {"a path ending in '='", Utf16File(u"/a/x==7\r\n"), {{u"/a/x=", 7}}},
        {"leading '=' are skipped", Utf16File(u"==/a/x=7\r\n"), {{u"/a/x", 7}}},
        {"blanks around the parts", Utf16File(u"  /a/x =  9 \r\n"), {{u"/a/x", 9}}},
        {"blank lines are no bookmarks", Utf16File(u"\r\n   \r\n/a/x=1\r\n"), {{u"/a/x", 1}}},
        {"no byte-order mark: the ANSI code page",
         "/a/caf\xE9=3\r\n/b=4",
         {{u"/a/caf\u00e9", 3}, {u"/b", 4}}},
        {"a NUL inside a line",
         Utf16File(std::u16string(u"/a/\0b=2\r\n", 9)),
         {{std::u16string(u"/a/\0b", 5), 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadBytes(c.bytes), c.loaded) << c.what;
}

TEST_F(BookmarksFile, AtMostAThousandAndBoundedLines)
{
    std::u16string many;
    for (int i = 0; i < 1200; ++i)
        many +=
            u"/f" + Utf8ToWide(std::to_string(i)) + u"=" + Utf8ToWide(std::to_string(i)) + u"\r\n";
    const std::vector<Entry> first = LoadBytes(Utf16File(many));
    // Of the 1200 lines the first 1000 are kept, so the last one loaded is /f999 and the rest are
    // dropped.
    ASSERT_EQ(first.size(), 1000u);
    EXPECT_EQ(first.back(), (Entry{u"/f999", 999}));

    // A hostile file: lines far longer than any path, then a million lines.
    const std::string huge(1 << 20, 'a');
    // Both overlong lines are dropped whole, the one with an offset too, and reading goes on at
    // the next line. That leaves /kept in front, followed by 999 of the equal /x lines before the
    // limit of 1000 is reached.
    std::string hostile = huge + "=1\n/kept=2\n" + huge + "\n";
    hostile.reserve(hostile.size() + 8'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        hostile += "/x=7\n";
    const std::vector<Entry> loaded = LoadBytes(hostile);
    ASSERT_EQ(loaded.size(), 1000u);
    EXPECT_EQ(loaded.front(), (Entry{u"/kept", 2}));
    EXPECT_EQ(loaded.back(), (Entry{u"/x", 7}));
}

TEST_F(BookmarksFile, MissingFileAndUnwritableTarget)
{
    Bookmark b;
    b.SetPath(u"/a");
    GetBookmarks().Add(b, true);
    EXPECT_FALSE(m_manager.Load(Utf8ToWide(m_tree.Path("missing.ini"))));
    EXPECT_EQ(GetBookmarks().GetCount(), 1u) << "the list keeps what it had";
    // Save does not create the folders leading to its target; it reports failure.
    EXPECT_FALSE(m_manager.Save(Utf8ToWide(m_tree.Path("no/such/folder/Bookmarks.ini"))));
}
} // namespace bookmarks_manager_test
