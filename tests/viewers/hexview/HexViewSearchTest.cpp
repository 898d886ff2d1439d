// The hex editor's find and replace over real files, and its marks.
#include "tests/viewers/hexview/HexFixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Builds a request that ignores case and whole words. A start of -1 leaves the starting place to
// the view's selection. The search writes startOffset back, so each call under test gets a fresh
// request.
FindReplaceRequest Request(const WString& text, uint32_t kind, bool up, int64_t start,
                           const WString& replacement = WString())
{
    return FindReplaceRequest(text, replacement, false, false, up, false, kind, true, start);
}

TEST(HexViewFind, EmptyTextFindsTheNextDifferentByteAcrossBlocks)
{
    TempTree tree;
    // The two non-zero bytes leave 199,994 zeros between them, at 6 to 199,999. That is longer
    // than one 131,072-byte block, so crossing the run takes more than one block in either
    // direction.
    std::string bytes(300000, '\0');
    bytes[5] = 'x';
    bytes[200000] = 'y';
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "zeros.bin", bytes));
    struct Case
    {
        const char* name;
        int64_t start;
        bool up;
        bool found;
        // Offset of the single byte found. The rows that find nothing hold 0 here as filler, which
        // the loop skips before comparing.
        uint64_t match;
    } const cases[] = {
        {"forward over a run of zeros", 6, false, true, 200000},
        {"forward from a non-zero byte", 5, false, true, 6},
        {"back over a run of zeros", 199999, true, true, 5},
        {"back from the end", 300000, true, true, 200000},
        {"forward to the end", 200001, false, false, 0},
        {"back to the start", 4, true, false, 0},
    };
    for (const Case& c : cases)
    {
        FindReplaceRequest r = Request(u"", FIND_PLAIN_TEXT, c.up, c.start);
        ASSERT_EQ(hex.Find(r), c.found) << c.name;
        if (!c.found)
            continue;
        // startOffset is the match's start going forward and its end going back: back from 199999
        // the match is byte 5, so it reads 6 while the caret is at 5.
        EXPECT_EQ(uint64_t(r.startOffset), c.up ? c.match + 1 : c.match) << c.name;
        // Forward the caret ends the match; back it starts it.
        EXPECT_EQ(hex.GetCaret(), c.up ? c.match : c.match + 1) << c.name;
        uint64_t low = 0, high = 0;
        // Low and high come in ascending order whichever end the caret is on, so one pair of
        // checks serves both directions.
        hex.NormalizedSelection(low, high);
        EXPECT_EQ(low, c.match) << c.name;
        EXPECT_EQ(high, c.match + 1) << c.name;
    }
}

TEST(HexViewFind, HexSequencesCompareBytesInEveryCodePage)
{
    TempTree tree;
    // The second pair straddles the first 131,072-byte block read from 3.
    const std::string bytes = "ab\x80\x81"
                              "cd" +
                              std::string(131068, 'z') +
                              "\x80\x81"
                              "e";
    ASSERT_EQ(bytes.substr(131074, 2), "\x80\x81");
    // In 65001 (UTF-8) the bytes 80 81 are continuation bytes with no lead byte, so a search
    // through decoded characters could not tell them apart reliably. Both pages must give the same
    // offsets.
    for (const uint32_t page : {1252u, 65001u})
    {
        RecordingHex hex;
        ASSERT_TRUE(hex.OpenBytes(tree, "seq.bin", bytes));
        hex.SetCodePage(page);
        struct Case
        {
            int64_t start;
            // Going back, a match has to end at or before the start. From 131075, which splits the
            // second pair, the answer is the pair at 2, whose end is 4; from 3 even that pair ends
            // too late.
            bool up;
            bool found;
            int64_t offset;
        } const cases[] = {
            {0, false, true, 2},
            {3, false, true, 131074},
            {131075, false, false, 0},
            {int64_t(bytes.size()), true, true, 131076}, // the end of the last pair
            {131075, true, true, 4},
            {3, true, false, 0},
        };
        for (const Case& c : cases)
        {
            FindReplaceRequest r = Request(u"8081", FIND_HEX_DIGITS, c.up, c.start);
            ASSERT_EQ(hex.Find(r), c.found) << page << " from " << c.start;
            if (c.found)
            {
                EXPECT_EQ(r.startOffset, c.offset) << page << " from " << c.start;
            }
        }
        // Text is found as characters, one a byte.
        FindReplaceRequest text = Request(u"CD", FIND_PLAIN_TEXT, false, 0);
        // As plain text "CD" matches the lower-case "cd" at 4; taken as hex digits it would be the
        // one byte CD, which the file lacks.
        ASSERT_TRUE(hex.Find(text)) << page;
        EXPECT_EQ(text.startOffset, 4);
    }
}

TEST(HexViewFind, ReplaceAllInBothDirections)
{
    struct Case
    {
        const char* name;
        WString find;
        uint32_t kind;
        WString replacement;
        bool up;
        int64_t start;
        std::string result;
        // Forward, this is where the last replacement starts in the changed text: the matches at
        // 0, 8 and 16 each shrink by two bytes, so the last lands at 16 - 4 = 12 and the caret
        // after it at 13.
        int64_t lastOffset;
        uint64_t caret;
    } const cases[] = {
        {"forward", u"one", FIND_PLAIN_TEXT, u"1", false, 0, "1 two 1 two 1", 12, 13},
        // Backward each is replaced once, the last match first; the last
        // replaced is the first, whose end is reported.
        {"backward", u"one", FIND_PLAIN_TEXT, u"1", true, 19, "1 two 1 two 1", 3, 0},
        {"from the middle forward", u"one", FIND_PLAIN_TEXT, u"1", false, 5, "one two 1 two 1", 14,
         15},
        {"a replacement that holds the text", u"one", FIND_PLAIN_TEXT, u"oneone", false, 0,
         "oneone two oneone two oneone", 22, 28},
        {"hex sequence", u"206F", FIND_HEX_DIGITS, u"_", false, 0, "one two_ne two_ne", 14, 15},
    };
    for (const Case& c : cases)
    {
        // A fresh view for each case keeps the notes and undo steps of one replacement out of the
        // next.
        TempTree tree;
        RecordingHex hex;
        ASSERT_TRUE(hex.OpenBytes(tree, "rep.bin", "one two one two one"));
        FindReplaceRequest r = Request(c.find, c.kind, c.up, c.start, c.replacement);
        // False replaces all matches from the start onwards; true, as in
        // ReplaceNextTakesTheSelectedMatch, replaces one.
        ASSERT_TRUE(hex.Replace(r, false)) << c.name;
        EXPECT_EQ(hex.Bytes(), c.result) << c.name;
        EXPECT_EQ(r.startOffset, c.lastOffset) << c.name;
        EXPECT_EQ(hex.GetCaret(), c.caret) << c.name;
        // A selection change, then the content change.
        ASSERT_GE(hex.notes.size(), 2u) << c.name;
        EXPECT_EQ(hex.notes[hex.notes.size() - 2], kHexNotifySelChange) << c.name;
        EXPECT_EQ(hex.notes.back(), kHexNotifyChange) << c.name;
        // It undoes.
        while (hex.CanUndo())
            hex.Undo();
        EXPECT_EQ(hex.Bytes(), "one two one two one") << c.name;
    }
}

TEST(HexViewFind, ReplaceNextTakesTheSelectedMatch)
{
    TempTree tree;
    RecordingHex hex;
    ASSERT_TRUE(hex.OpenBytes(tree, "next.bin", "abc abc abc"));
    // Starting at 2 passes over the first "abc", so the match at 4 becomes the selection that the
    // replace below relies on.
    FindReplaceRequest find = Request(u"abc", FIND_PLAIN_TEXT, false, 2);
    ASSERT_TRUE(hex.Find(find));
    EXPECT_EQ(find.startOffset, 4);
    // With -1 the replace works from the selection. If it searched on from the caret at 7 instead,
    // the third "abc" would change.
    FindReplaceRequest replace = Request(u"abc", FIND_PLAIN_TEXT, false, -1, u"X");
    ASSERT_TRUE(hex.Replace(replace, true));
    EXPECT_EQ(hex.Bytes(), "abc X abc");
    // Nothing to replace: still told, and false.
    hex.notes.clear();
    FindReplaceRequest none = Request(u"zzz", FIND_PLAIN_TEXT, false, -1, u"X");
    EXPECT_FALSE(hex.Replace(none, false));
    // Exactly one note: with nothing replaced there is no selection change ahead of it.
    EXPECT_EQ(hex.notes, std::vector<uint32_t>{kHexNotifyChange});
}

TEST(HexViewMarks, PurgeReportsEveryOffsetOfARow)
{
    // Rows wide enough for 1,500 marks in one.
    TempTree tree;
    RecordingHex hex;
    hex.SetFontMetrics(1, 16);
    hex.width = 8000;
    ASSERT_TRUE(hex.OpenBytes(tree, "marks.bin", PatternBytes(0, 10000)));
    const uint32_t n = hex.GetBytesPerRow();
    // With shorter rows the 1,500 marks would spill into row 1 and the counts below would not
    // hold.
    ASSERT_GE(n, 1500u);
    for (uint64_t offset = 0; offset < 1500; ++offset)
        hex.MarkOffset(offset);
    // The fourth byte of row 1, a mark outside the row cleared below, so it has to survive the
    // purge.
    hex.MarkOffset(n + 3);
    EXPECT_TRUE(hex.RebuildRowMarks());
    EXPECT_EQ(hex.FindRowMark(0), 0);
    EXPECT_EQ(hex.FindRowMark(1), 0);
    EXPECT_EQ(hex.FindRowMark(2), -1);
    // Clearing the row's mark leaves its offsets in place; PurgeMarks then drops those whose row
    // is no longer marked and returns them in ascending order.
    hex.SetRowMark(0, -1);
    const std::vector<uint64_t> removed = hex.PurgeMarks();
    ASSERT_EQ(removed.size(), 1500u);
    EXPECT_EQ(removed.front(), 0u);
    EXPECT_EQ(removed.back(), 1499u);
    EXPECT_EQ(hex.GetOffsetMarks().size(), 1u);
    // Narrower rows: the marks move with their offsets.
    hex.width = 400;
    hex.SetFontMetrics(8, 16);
    hex.ApplyViewSettings();
    const uint32_t narrow = hex.GetBytesPerRow();
    // The row is worked out again from the byte offset, since the mark's old row number, 1,
    // belongs to the wide layout.
    EXPECT_EQ(hex.FindRowMark((n + 3) / narrow), 0);
    EXPECT_EQ(hex.GetRowMarks().size(), 1u);
}
} // namespace

// A 5 GiB file cut to 100 bytes while it is shown: a find reports none of
// the matches the file had past the cut, the document says its file
// changed, and an edit saved writes nothing past the new end (the save
// fails and the file keeps its 100 bytes).
TEST(HexViewFind, FileCutShortWhileShownFindsNothingAndSavesNothing)
{
    TempTree tree;
    const std::string path = tree.Path("huge.bin");
    const uint64_t size = uint64_t(5) << 30;
    ASSERT_TRUE(WriteFileBytes(path, ""));
    // Extending an empty file with truncate writes no data, so on file systems with sparse files
    // the 5 GiB take up almost no disk space.
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);
    {
        const int fd = ::open(path.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The bytes "YZ[" are 59 5A 5B. The second and third places lie beyond what a signed
        // 32-bit offset can hold.
        for (const uint64_t at : {uint64_t(4096), uint64_t(3) << 30, size - 64})
            ASSERT_EQ(::pwrite(fd, "YZ[", 3, off_t(at)), 3);
        ::close(fd);
    }
    RecordingHex hex;
    ASSERT_TRUE(hex.Open(W(path), false, HexViewCore::kNone, HexViewCore::kNone, 0, 0));
    hex.SetEditMode(kHexOverwrite);
    FindReplaceRequest first = Request(u"59 5A 5B", FIND_HEX_DIGITS, false, 0);
    ASSERT_TRUE(hex.Find(first));
    EXPECT_EQ(first.startOffset, 4096);

    ASSERT_EQ(::truncate(path.c_str(), 100), 0);
    // Before the cut, a search from 4097 would have reached the match at 3 GiB.
    FindReplaceRequest next = Request(u"59 5A 5B", FIND_HEX_DIGITS, false, 4097);
    EXPECT_FALSE(hex.Find(next));
    EXPECT_TRUE(hex.GetDocument().GetSequence().HasSourceChanged());

    // Far past the cut: saving this edit would need source bytes from 100 onwards, which the file
    // no longer has.
    hex.SetCaret(size - 10);
    hex.TypeChar(u'4', false);
    hex.TypeChar(u'1', false);
    EXPECT_FALSE(hex.SaveAs(W(path)));
    // The size is asked of the disk, not the view, to show that the failed save left the file
    // itself alone.
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 100);
}
