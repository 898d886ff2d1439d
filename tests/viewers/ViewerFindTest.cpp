// The viewer's find cycle, bookmark-all, Ctrl+F2 and the bookmark steps,
// run on a real text control without a window.
#include "viewers/ViewerFind.h"
#include "platform/CommandIds.h"
#include "viewers/TextViewContent.h"
#include "viewers/textview/TextViewCore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// A control without a window: 800 x 160 client, ten lines of 16 pixels.
class HeadlessView : public TextViewCore
{
protected:
    void GetClientSize(int& w, int& h) const override
    {
        w = 800;
        h = 160;
    }
};

// The content with a count of the searches made.
class CountingContent : public CTextViewContent
{
public:
    using CTextViewContent::CTextViewContent;
    bool Find(FindReplaceRequest& request, uint64_t& matchLength) override
    {
        starts.push_back(request.startOffset);
        return CTextViewContent::Find(request, matchLength);
    }
    std::vector<int64_t> starts;
};

class ScriptedPrompt : public IReachStartPrompt
{
public:
    bool ShowReachStartPoint(bool& alwaysShow) override
    {
        ++shown;
        alwaysShow = answerAlwaysShow;
        return true;
    }
    int shown = 0;
    bool answerAlwaysShow = true;
};

class RecordingHost : public IViewerHost
{
public:
    void ShowWarning(const WString& text) override { warnings.push_back(text); }
    bool OpenFileAndSendCommand(const WString& path, UINT command) override
    {
        opened.emplace_back(path, command);
        return true;
    }
    std::vector<WString> warnings;
    std::vector<std::pair<WString, UINT>> opened;
};

void Load(TextViewCore& view, const std::string& text)
{
    bool handled = false;
    view.Dispatch(WM_USER + 28, text.size(), LPARAM(text.data()), handled);
}

std::string Lines(int count, int needleAt1, int needleAt2)
{
    std::string text;
    char line[64];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(line, sizeof line, "line %03d %s\n", i,
                      i == needleAt1 || i == needleAt2 ? "needle" : "hay");
        text += line;
    }
    return text;
}

const WString kPath = u"/data/notes.txt";

class ViewerFindTest : public ::testing::Test
{
protected:
    void SetUp() override { GetBookmarks().Clear(); }
    void TearDown() override { GetBookmarks().Clear(); }

    bool FindNext(CTextViewContent& content, const WString& text, bool up = false,
                  uint32_t kind = FIND_PLAIN_TEXT)
    {
        return m_find.FindText(content, &m_prompt, text, false, false, up, false, kind);
    }

    HeadlessView m_view;
    CViewerFind m_find;
    ScriptedPrompt m_prompt;
    RecordingHost m_host;
};

TEST_F(ViewerFindTest, AttemptsAndWrapping)
{
    Load(m_view, Lines(20, 2, -1));
    struct Case
    {
        const char* name;
        uint64_t caret;
        bool up;
        const char16_t* text;
        bool found;
        size_t attempts;
    } const cases[] = {
        {"at 0 down, a miss: one attempt", 0, false, u"absent", false, 1},
        {"down past the only match wraps to the start", 200, false, u"needle", true, 2},
        {"up before the only match wraps from the end", 5, true, u"needle", true, 2},
        {"up, a miss: the second attempt starts at the end", 100, true, u"absent", false, 2},
        {"at the end going up, a miss: one attempt", UINT64_MAX, true, u"absent", false, 1},
    };
    for (const Case& c : cases)
    {
        m_view.SetCaretOffset(c.caret);
        CountingContent content(&m_view, true, kPath);
        EXPECT_EQ(FindNext(content, c.text, c.up), c.found) << c.name;
        EXPECT_EQ(content.starts.size(), c.attempts) << c.name;
        if (c.attempts == 2)
        {
            EXPECT_EQ(content.starts[1], c.up ? int64_t(content.GetLength()) : 0) << c.name;
        }
        if (c.found)
        {
            EXPECT_EQ(m_view.GetCaretLine(), 2u) << c.name;
        }
        else
        {
            EXPECT_EQ(m_find.m_caretAfterFind, -1) << c.name;
        }
    }
    // Not shown: nothing searched, nothing found.
    CountingContent hidden(&m_view, false, kPath);
    EXPECT_FALSE(FindNext(hidden, u"needle"));
    EXPECT_TRUE(hidden.starts.empty());
}

TEST_F(ViewerFindTest, ReachStartPromptAfterScrolling)
{
    Load(m_view, Lines(200, 1, 150));
    CTextViewContent content(&m_view, true, kPath);
    m_view.SetCaretOffset(0);
    EXPECT_TRUE(FindNext(content, u"needle")); // line 1, the start point
    EXPECT_TRUE(FindNext(content, u"needle")); // line 150, scrolled away
    EXPECT_EQ(m_view.GetCaretLine(), 150u);
    EXPECT_EQ(m_prompt.shown, 0);
    EXPECT_TRUE(FindNext(content, u"needle")); // round to line 1
    EXPECT_EQ(m_view.GetCaretLine(), 1u);
    EXPECT_EQ(m_prompt.shown, 1);

    // Cleared "Always show": never again in this view.
    m_prompt.answerAlwaysShow = false;
    EXPECT_TRUE(FindNext(content, u"needle"));
    EXPECT_TRUE(FindNext(content, u"needle"));
    EXPECT_EQ(m_prompt.shown, 2);
    EXPECT_FALSE(m_find.m_showReachStartMessage);
    EXPECT_TRUE(FindNext(content, u"needle"));
    EXPECT_TRUE(FindNext(content, u"needle"));
    EXPECT_EQ(m_prompt.shown, 2);
}

TEST_F(ViewerFindTest, NoPromptWithoutScrollOrAfterTheCaretMoved)
{
    // Fits in the window: the first visible place never changes.
    Load(m_view, Lines(6, 1, 4));
    CTextViewContent small(&m_view, true, kPath);
    m_view.SetCaretOffset(0);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(FindNext(small, u"needle"));
    EXPECT_EQ(m_prompt.shown, 0);

    // The caret moved between finds: a new cycle, the old start forgotten.
    Load(m_view, Lines(200, 1, 150));
    CTextViewContent big(&m_view, true, kPath);
    m_find.ResetFindState();
    m_view.SetCaretOffset(0);
    EXPECT_TRUE(FindNext(big, u"needle"));
    EXPECT_TRUE(FindNext(big, u"needle"));
    m_view.SetCaretOffset(30);
    EXPECT_TRUE(FindNext(big, u"needle")); // line 150 starts the new cycle
    EXPECT_EQ(m_view.GetCaretLine(), 150u);
    EXPECT_TRUE(FindNext(big, u"needle")); // line 1: not the new start
    EXPECT_EQ(m_prompt.shown, 0);
    // A backward find wraps too, and comes round to its own start.
    EXPECT_TRUE(FindNext(big, u"needle", true));
    EXPECT_TRUE(FindNext(big, u"needle", true));
    EXPECT_TRUE(FindNext(big, u"needle", true));
    EXPECT_EQ(m_prompt.shown, 1);
}

TEST_F(ViewerFindTest, BookmarkAllMarksEachMatchOnce)
{
    // Matches two characters long: stepping by the text's own length
    // skipped the match at 5 (hex) or every match after the first (regular
    // expression).
    Load(m_view, "ab abab ab\nno\n");
    struct Case
    {
        const char* name;
        const char16_t* text;
        uint32_t kind;
        bool up;
        std::vector<uint64_t> offsets;
    } const cases[] = {
        {"plain", u"ab", FIND_PLAIN_TEXT, false, {0, 3, 5, 8}},
        {"regular expression", u"ab|zzzzzzzzzz", FIND_REGULAR_EXPRESSION, false, {0, 3, 5, 8}},
        {"wildcards", u"a?", FIND_WILDCARDS, false, {0, 3, 5, 8}},
        {"hex sequence", u"6162", FIND_HEX_DIGITS, false, {0, 3, 5, 8}},
    };
    for (const Case& c : cases)
    {
        GetBookmarks().Clear();
        m_view.SetCaretOffset(0);
        CTextViewContent content(&m_view, true, kPath);
        const uint32_t added = m_find.BookmarkAllMatches(content, m_host, GetBookmarks(), c.text,
                                                         false, false, c.up, false, c.kind);
        std::vector<uint64_t> offsets;
        for (uint32_t i = 0; i < GetBookmarks().GetCount(); ++i)
            offsets.push_back(GetBookmarks().GetAt(i).m_offset);
        EXPECT_EQ(offsets, c.offsets) << c.name;
        EXPECT_EQ(added, c.offsets.size()) << c.name;
    }
    EXPECT_TRUE(m_host.warnings.empty());
}

TEST_F(ViewerFindTest, BookmarkAllUpAndAFullList)
{
    Load(m_view, "ab ab ab\n");
    m_view.SetCaretOffset(8);
    CTextViewContent content(&m_view, true, kPath);
    // Up: each match once, and the loop ends before the start.
    EXPECT_EQ(m_find.BookmarkAllMatches(content, m_host, GetBookmarks(), u"ab", false, false, true,
                                        false, FIND_PLAIN_TEXT),
              3u);

    Bookmark other;
    other.SetPath(u"/other");
    GetBookmarks().Clear();
    for (uint32_t i = 0; i < CBookmarks::kMaximum; ++i)
        other.m_offset = i, GetBookmarks().Add(other, true);
    m_view.SetCaretOffset(0);
    content.RemoveLineMarks(0);
    EXPECT_EQ(m_find.BookmarkAllMatches(content, m_host, GetBookmarks(), u"ab", false, false, false,
                                        false, FIND_PLAIN_TEXT),
              0u);
    ASSERT_EQ(m_host.warnings.size(), 1u);
    EXPECT_EQ(m_host.warnings[0], u"Can't add more bookmarks. Max number is 1000.");
    EXPECT_EQ(GetBookmarks().GetCount(), CBookmarks::kMaximum);
    // Ctrl+F2 on a full list: refused with the same warning.
    EXPECT_FALSE(m_find.ToggleBookmark(content, m_host, GetBookmarks()));
    EXPECT_EQ(m_host.warnings.size(), 2u);
}

TEST_F(ViewerFindTest, ToggleBookmarkOnAndOff)
{
    Load(m_view, "first line\nsecond line\n");
    CTextViewContent content(&m_view, true, kPath);
    m_view.SetCaretOffset(14);
    EXPECT_TRUE(m_find.ToggleBookmark(content, m_host, GetBookmarks()));
    ASSERT_EQ(GetBookmarks().GetCount(), 1u);
    EXPECT_EQ(GetBookmarks().GetAt(0).m_offset, 14u);
    EXPECT_EQ(GetBookmarks().GetAt(0).GetPath(), kPath);
    EXPECT_NE(m_view.GetLineMark(1), TextViewCore::kNoMark);
    // Anywhere on the marked line: the mark and its bookmark go.
    m_view.SetCaretOffset(20);
    EXPECT_TRUE(m_find.ToggleBookmark(content, m_host, GetBookmarks()));
    EXPECT_EQ(GetBookmarks().GetCount(), 0u);
    EXPECT_EQ(m_view.GetLineMark(1), TextViewCore::kNoMark);
}

TEST_F(ViewerFindTest, ToggleOffALineOfManyMarks)
{
    // The control cuts lines at 1,024 characters: line 1 holds offsets 5 to
    // 1,028. 1,500 marks there and on line 2; the list holds 1,000 of them,
    // the last 600 of line 1 among them.
    Load(m_view, "head\n" + std::string(1500, 'x') + "\ntail\n");
    CTextViewContent content(&m_view, true, kPath);
    for (uint64_t i = 0; i < 1500; ++i)
        content.MarkOffset(5 + i);
    content.FinishMarks();
    Bookmark b;
    b.SetPath(kPath);
    for (uint64_t i = 424; i < 1424; ++i)
        b.m_offset = 5 + i, GetBookmarks().Add(b, true);
    ASSERT_EQ(GetBookmarks().GetCount(), 1000u);
    m_view.SetCaretOffset(7);
    ASSERT_EQ(m_view.GetCaretLine(), 1u);
    EXPECT_TRUE(m_find.ToggleBookmark(content, m_host, GetBookmarks()));
    // Every bookmark of line 1 went; those of line 2 stayed.
    EXPECT_EQ(GetBookmarks().GetCount(), 400u);
    for (uint32_t i = 0; i < GetBookmarks().GetCount(); ++i)
        EXPECT_GE(GetBookmarks().GetAt(i).m_offset, 1029u);
    EXPECT_EQ(m_view.GetOffsetMarkCount(), 1500u - 1024u);
}

TEST_F(ViewerFindTest, BookmarkStepsInThisAndOtherFiles)
{
    Load(m_view, "one\ntwo\nthree\nfour\n");
    CTextViewContent content(&m_view, true, kPath);
    Bookmark b;
    b.SetPath(kPath);
    b.m_offset = 8;
    GetBookmarks().Add(b, true);
    b.SetPath(u"/data/Notes.txt"); // another file: names differ by case
    b.m_offset = 3;
    GetBookmarks().Add(b, true);
    b.SetPath(kPath);
    b.m_offset = 14;
    GetBookmarks().Add(b, true);

    // Current is 0; next goes to the other file and steps back for it.
    m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::AnyFile, true);
    ASSERT_EQ(m_host.opened.size(), 1u);
    EXPECT_EQ(m_host.opened[0].first, u"/data/Notes.txt");
    EXPECT_EQ(m_host.opened[0].second, ID_EDIT_BOOKMARKS_NEXT_BOOKMARK);
    EXPECT_EQ(GetBookmarks().GetCurrentIndex(), 0u);
    EXPECT_EQ(m_view.GetCaretOffset(), 0u);

    // In the document: the other file is skipped.
    m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::SameFile, true);
    EXPECT_EQ(m_view.GetCaretOffset(), 14u);
    m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::SameFile, true);
    EXPECT_EQ(m_view.GetCaretOffset(), 8u);
    EXPECT_EQ(m_host.opened.size(), 1u);

    // In the folder: both files lie in /data.
    m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::SameFolder, false);
    EXPECT_EQ(m_view.GetCaretOffset(), 14u);
    m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::SameFolder, false);
    ASSERT_EQ(m_host.opened.size(), 2u);
    EXPECT_EQ(m_host.opened[1].second, ID_EDIT_BOOKMARKS_PREVIOUS_BOOKMARK_IN_FOLDER);
}
// The step shows the current bookmark also when there is no enabled one to
// move to, and an offset past the caret's signed range means the file's end.
TEST_F(ViewerFindTest, BookmarkStepsWithEveryBookmarkDisabledOrFarOffsets)
{
    const std::string text = "one\ntwo\nthree\nfour\n";
    struct Mark
    {
        const char16_t* path;
        uint64_t offset;
    };
    struct Case
    {
        const char* name;
        std::vector<Mark> marks;
        uint32_t current;
        bool disableAll;
        bool forward;
        uint64_t caret;    // where the caret ends in this file
        const char16_t* opened; // the other file opened, if any
    } const cases[] = {
        {"all disabled, current here", {{u"/data/notes.txt", 8}, {u"/data/notes.txt", 14}}, 1,
         true, true, 14, nullptr},
        {"all disabled, backwards", {{u"/data/notes.txt", 8}, {u"/data/notes.txt", 14}}, 0,
         true, false, 8, nullptr},
        {"all disabled, current in another file", {{u"/data/other.txt", 3}}, 0, true, true, 0,
         u"/data/other.txt"},
        {"2^63 is the end", {{u"/data/notes.txt", uint64_t(1) << 63}}, 0, false, true,
         text.size(), nullptr},
        {"the largest offset is the end", {{u"/data/notes.txt", UINT64_MAX}}, 0, false, false,
         text.size(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetBookmarks().Clear();
        m_host.opened.clear();
        Load(m_view, text);
        m_view.SetCaretOffset(0);
        CTextViewContent content(&m_view, true, kPath);
        for (const Mark& m : c.marks)
        {
            Bookmark b;
            b.SetPath(m.path);
            b.m_offset = m.offset;
            GetBookmarks().Add(b, true);
        }
        while (GetBookmarks().GetCurrentIndex() != c.current)
            GetBookmarks().Next();
        if (c.disableAll)
            GetBookmarks().DisableAll();
        m_find.StepBookmark(content, m_host, GetBookmarks(), BookmarkScope::AnyFile, c.forward);
        EXPECT_EQ(m_view.GetCaretOffset(), c.caret);
        EXPECT_EQ(GetBookmarks().GetCurrentIndex(), c.current);
        if (c.opened)
        {
            ASSERT_EQ(m_host.opened.size(), 1u);
            EXPECT_EQ(m_host.opened[0].first, c.opened);
            EXPECT_EQ(m_host.opened[0].second, ID_EDIT_BOOKMARKS_NEXT_BOOKMARK);
        }
        else
        {
            EXPECT_TRUE(m_host.opened.empty());
        }
    }
}
} // namespace
