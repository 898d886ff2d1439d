/*
 * Checks the bookmark value type and the cyclic list that holds bookmarks and a current index.
 * Most lists are written as short strings that MakeList turns into entries, after which it steps
 * the index to the wanted start. Two tables then run a step or a removal on a new list per row and
 * compare the return value and the index left behind. The last test works on the list shared by
 * the whole process, so it has to tolerate earlier entries and empty the list when it ends.
 */
#include "viewers/Bookmarks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
Bookmark Mark(const WString& path, uint64_t offset, bool enabled = true)
{
    Bookmark b;
    b.SetPath(path);
    b.m_offset = offset;
    b.m_enabled = enabled;
    return b;
}

// A list from entries "path@offset" ('-' first for a disabled one), its
// current index stepped forward onto `current` (an enabled entry).
CBookmarks MakeList(std::initializer_list<const char16_t*> entries, uint32_t current = 0)
{
    CBookmarks list;
    for (const char16_t* entry : entries)
    {
        WString text = entry;
        const bool enabled = text[0] != u'-';
        if (!enabled)
            text.erase(0, 1);
        // "-/a/y@2" has lost its '-' by now, so '@' is at 4, the path is "/a/y" and the offset
        // "2". An entry needs its '@' and digits after it, or std::stoull throws.
        const size_t at = text.find(u'@');
        const std::string offset(text.begin() + ptrdiff_t(at) + 1, text.end());
        // The true lets equal bookmarks in; the removal row with "/a/x@1" twice depends on it.
        list.Add(Mark(text.substr(0, at), std::stoull(offset), enabled), true);
    }
    // Next() skips disabled entries, so `current` may be fewer steps away than its number. The
    // count bounds the loop: an index that cannot be reached ends it instead of hanging the test.
    for (uint32_t i = 0; i < list.GetCount() && list.GetCurrentIndex() != current; ++i)
        list.Next();
    return list;
}

// Offsets stand for whole bookmarks in the comparisons, so entries a row must tell apart need
// different offsets.
std::vector<uint64_t> Offsets(const CBookmarks& list)
{
    std::vector<uint64_t> offsets;
    for (uint32_t i = 0; i < list.GetCount(); ++i)
        offsets.push_back(list.GetAt(i).m_offset);
    return offsets;
}
} // namespace

TEST(Bookmark, NewIsEnabledAndEmptyAndPathsAreExact)
{
    Bookmark b;
    EXPECT_TRUE(b.m_enabled);
    EXPECT_TRUE(b.GetPath().empty());
    EXPECT_EQ(b.m_offset, 0u);
    b.SetPath(u"/home/a/notes.txt");
    EXPECT_TRUE(b.IsOfFile(u"/home/a/notes.txt"));
    EXPECT_FALSE(b.IsOfFile(u"/home/a/Notes.txt")); // another file on Linux
    EXPECT_TRUE(b.IsInFolder(u"/home/a"));
    // Only the direct parent counts as the folder, not one further up.
    EXPECT_FALSE(b.IsInFolder(u"/home"));
    Bookmark copy = b;
    EXPECT_TRUE(copy == b);
    copy.m_enabled = false;
    // The enabled flag is part of equality, which is why Add and Remove treat an enabled and a
    // disabled twin as different.
    EXPECT_FALSE(copy == b);
}

// The jump steps: cyclic, skipping what does not qualify, and leaving the
// index where it was when nothing does.
TEST(CBookmarks, StepsTable)
{
    struct Case
    {
        const char* name;
        std::function<CBookmarks()> make;
        bool forward;
        BookmarkScope scope;
        // A file path for SameFile, a folder for SameFolder, and empty for AnyFile.
        const char16_t* key;
        bool found;
        // Expected whether or not the step succeeds; on failure it equals the starting index.
        uint32_t index;
    } cases[] = {
        {"empty list forward", [] { return CBookmarks(); }, true, BookmarkScope::AnyFile, u"",
         false, 0},
        {"empty list backward in a file", [] { return CBookmarks(); }, false,
         BookmarkScope::SameFile, u"/a", false, 0},
        {"all disabled",
         []
         {
             // Built enabled and disabled afterwards, because MakeList could not step the index to
             // 1 over disabled entries.
             CBookmarks l = MakeList({u"/a/x@1", u"/a/y@2", u"/b/z@3"}, 1);
             l.DisableAll();
             return l;
         },
         true, BookmarkScope::AnyFile, u"", false, 1},
        {"the one enabled bookmark, at 2 of 3 with the index on it: round to it again",
         [] {
             // One Next() from 0 lands on 2. The tested step then passes 0 and 1 and comes back to
             // 2, which counts as found.
             return MakeList({u"-/a/x@1", u"-/a/y@2", u"/b/z@3"}, 2);
         },
         true, BookmarkScope::AnyFile, u"", true, 2},
        {"forward goes round the end",
         [] {
             return MakeList({u"/a/x@1", u"/a/y@2", u"/b/z@3"}, 2);
         },
         true, BookmarkScope::AnyFile, u"", true, 0},
        {"backward goes round the start",
         [] {
             return MakeList({u"/a/x@1", u"/a/y@2", u"/b/z@3"});
         },
         false, BookmarkScope::AnyFile, u"", true, 2},
        {"disabled ones are skipped",
         [] {
             return MakeList({u"/a/x@1", u"-/a/y@2", u"/b/z@3"});
         },
         true, BookmarkScope::AnyFile, u"", true, 2},
        {"same file",
         [] {
             return MakeList({u"/a/x@1", u"/a/y@2", u"/a/x@3"});
         },
         true, BookmarkScope::SameFile, u"/a/x", true, 2},
        {"a path differing in case is another file",
         [] {
             // The search goes past 1 and 2 and returns to its start. The index is 0 either way,
             // so only the true result tells this from a failed step.
             return MakeList({u"/a/x@1", u"/a/y@2", u"/a/X@3"});
         },
         true, BookmarkScope::SameFile, u"/a/x", true, 0},
        {"same folder: files directly in it",
         [] {
             // "/a/b/y" lies in "/a/b", so the step from 0 passes over it to 2.
             return MakeList({u"/a/x@1", u"/a/b/y@2", u"/a/z@3"});
         },
         true, BookmarkScope::SameFolder, u"/a", true, 2},
        {"same folder backward",
         [] {
             return MakeList({u"/a/x@1", u"/c/y@2", u"/c/z@3"}, 2);
         },
         false, BookmarkScope::SameFolder, u"/c", true, 1},
        {"no bookmark in the folder",
         [] {
             return MakeList({u"/a/x@1", u"/c/y@2"}, 1);
         },
         true, BookmarkScope::SameFolder, u"/b", false, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBookmarks list = c.make();
        const bool found =
            c.forward ? list.StepForward(c.scope, c.key) : list.StepBackward(c.scope, c.key);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(list.GetCurrentIndex(), c.index);
        // A recognisable value, to show that GetCurrent leaves its argument alone when the list is
        // empty.
        Bookmark current = Mark(u"untouched", 99);
        EXPECT_EQ(list.GetCurrent(current), list.GetCount() > 0);
        if (list.GetCount() > 0)
            EXPECT_TRUE(current == list.GetAt(c.index)); // disabled or not
        else
            EXPECT_EQ(current.GetPath(), u"untouched");
    }
    CBookmarks empty;
    EXPECT_FALSE(empty.Next());
    EXPECT_FALSE(empty.Previous());
    CBookmarks two = MakeList({u"/a@1", u"/b@2"});
    EXPECT_TRUE(two.Next());
    EXPECT_TRUE(two.Previous());
    EXPECT_EQ(two.GetCurrentIndex(), 0u);
}

TEST(CBookmarks, AddRefusesTheOverflowAndDuplicates)
{
    CBookmarks list;
    for (uint32_t i = 0; i < CBookmarks::kMaximum; ++i)
        ASSERT_TRUE(list.Add(Mark(u"/f", i), i % 2 == 0));
    // This bookmark is new and duplicates are allowed, so only the limit can refuse it.
    EXPECT_FALSE(list.Add(Mark(u"/g", 1), true));
    EXPECT_EQ(list.GetCount(), 1000u);

    CBookmarks small;
    EXPECT_TRUE(small.Add(Mark(u"/f", 5), false));
    EXPECT_FALSE(small.Add(Mark(u"/f", 5), false));
    EXPECT_TRUE(small.Add(Mark(u"/f", 5, false), false)); // differs in its flag only
    EXPECT_TRUE(small.Add(Mark(u"/F", 5), false));        // another file
    EXPECT_TRUE(small.Add(Mark(u"/f", 5), true));
    // Equal bookmarks now stand at 0 and 3, and the first is reported.
    EXPECT_EQ(small.IndexOf(Mark(u"/f", 5)), 0u);
    // Not found is given as the count, so a result must be compared with it before it is used as
    // an index.
    EXPECT_EQ(small.IndexOf(Mark(u"/f", 6)), small.GetCount());
}

// Removal keeps the order of what stays and the current index inside.
TEST(CBookmarks, RemovalTable)
{
    struct Case
    {
        const char* name;
        // The array behind this list lives as long as `cases` because it is initialised in place
        // there; a Case returned from a function would be left with a dangling list.
        std::initializer_list<const char16_t*> entries;
        uint32_t current;
        std::function<bool(CBookmarks&)> remove;
        bool removed;
        std::vector<uint64_t> left;
        // The index is a position and does not follow its bookmark. With 1 current and entries 0
        // and 2 of four removed, it stays 1 and now means the former entry 3. From 3 with two
        // entries left it drops to 1, and an emptied list gives 0.
        uint32_t index;
    } cases[] = {
        {"the last two while the index is on the last",
         {u"/a/x@1", u"/a/z@2", u"/b/y@3", u"/a/x@4"},
         3,
         [](CBookmarks& l) { return l.Remove(Mark(u"/b/y", 3)) && l.Remove(Mark(u"/a/x", 4)); },
         true,
         {1, 2},
         1},
        {"every equal one",
         {u"/a/x@1", u"/a/z@2", u"/a/x@1", u"/b/y@3"},
         1,
         [](CBookmarks& l) { return l.Remove(Mark(u"/a/x", 1)); },
         true,
         {2, 3},
         1},
        {"nothing equal",
         {u"/a/x@1", u"/a/z@2"},
         1,
         [](CBookmarks& l) { return l.Remove(Mark(u"/a/x", 1, false)); },
         false,
         {1, 2},
         1},
        {"a file's bookmarks",
         {u"/a/x@1", u"/a/z@2", u"/b/y@3", u"/a/x@4"},
         3,
         [](CBookmarks& l) { return l.RemoveFileBookmarks(u"/a/x"); },
         true,
         {2, 3},
         1},
        {"a path differing in case is another file",
         {u"/a/x@1", u"/a/z@2"},
         1,
         [](CBookmarks& l) { return l.RemoveFileBookmarks(u"/A/X"); },
         false,
         {1, 2},
         1},
        {"everything",
         {u"/a/x@1", u"/a/z@2"},
         1,
         [](CBookmarks& l)
         {
             l.Clear();
             return true;
         },
         true,
         {},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CBookmarks list = MakeList(c.entries, c.current);
        // MakeList gives up silently when it cannot reach the index, so the start is checked
        // before the removal.
        ASSERT_EQ(list.GetCurrentIndex(), c.current);
        EXPECT_EQ(c.remove(list), c.removed);
        EXPECT_EQ(Offsets(list), c.left);
        EXPECT_EQ(list.GetCurrentIndex(), c.index);
    }
}

TEST(CBookmarks, FileAndFolderQueriesSeeDisabledBookmarks)
{
    CBookmarks list = MakeList({u"-/a/x@1", u"/a/b/y@2"});
    EXPECT_TRUE(list.HasFileBookmarks(u"/a/x"));
    EXPECT_FALSE(list.HasFileBookmarks(u"/a/X"));
    // Only the disabled "/a/x" can satisfy this, as the other bookmark is in "/a/b".
    EXPECT_TRUE(list.HasFolderBookmarks(u"/a"));
    EXPECT_TRUE(list.HasFolderBookmarks(u"/a/b"));
    EXPECT_FALSE(list.HasFolderBookmarks(u"/"));
    list.DisableAll();
    EXPECT_FALSE(list.GetAt(1).m_enabled);
    EXPECT_TRUE(list.HasFileBookmarks(u"/a/b/y"));
}

TEST(CBookmarks, OneListPerProcess)
{
    CBookmarks& list = GetBookmarks();
    EXPECT_EQ(&list, &GetBookmarks());
    EXPECT_EQ(list.GetMaximum(), 1000u);
    // Counted first, since other tests in the same process may have left entries in the shared
    // list.
    const uint32_t count = list.GetCount();
    ASSERT_TRUE(list.Add(Mark(u"/p", 1), true));
    EXPECT_EQ(GetBookmarks().GetCount(), count + 1);
    // Without this the bookmark would stay for whatever runs later in the process.
    list.Clear();
}
