// The viewer's load decisions: the mode a file is shown in, the clean-up of
// a filter's text, the highlighted search words and the reopening place.
#include "viewers/ViewerLoad.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The hex editor reads a volume's device whole; as text it shows the
// volume's first bytes. Other special files are never read.
TEST(ViewerLoadMode, OnlyAVolumesDeviceIsRead)
{
    struct Case
    {
        const char* name;
        int current;
        bool blockDevice;
        int mode;
        LoadAction action;
    } const cases[] = {
        {"a device in hex", kViewerModeHex, true, kViewerModeHex, LoadAction::ShowHex},
        {"a FIFO in hex", kViewerModeHex, false, kViewerModeHex, LoadAction::EmptyText},
        {"a device as text", kViewerModeText, true, kViewerModeText, LoadAction::DeviceText},
        {"a FIFO as text", kViewerModeText, false, kViewerModeText, LoadAction::EmptyText},
    };
    for (const Case& c : cases)
    {
        LoadModeInput in;
        in.found = true;
        in.isSpecial = true;
        in.isBlockDevice = c.blockDevice;
        // A bytes filter would normally lead to the file being opened. It is set here to show that
        // the check for a special file comes before the filter is considered; otherwise a FIFO
        // would be opened, and reading one can block.
        in.hasFilter = true;
        in.isBytesFilter = true;
        in.currentMode = c.current;
        const LoadModeDecision d = DecideLoadMode(in);
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(d.action, c.action) << c.name;
    }
}

TEST(ViewerLoadMode, ModeAndActionByEntryFilterAndSize)
{
    // 10 MiB, that is 10 * 1024 * 1024 bytes.
    const uint64_t limit = 10485760;
    struct Case
    {
        const char* name;
        bool found, folder, special, hasFilter, none, bytes;
        // The limit itself still counts as small: 10485760 bytes are opened, 10485761 bring up the
        // question.
        uint64_t size;
        // Set once the user has agreed to load a big file. It skips the question, and the full
        // size of limit + 1 is kept for the load.
        bool force;
        // Of the modes tried here, hex (4) is the one that carries over into the decision. From
        // the others, the entry and its filter decide: a filter's text is shown in mode 3 even
        // when a picture (2) was on view before.
        int current;
        // Without the pane there is nowhere to ask, so a file over the limit ends as an empty text
        // in mode 3 and not in mode 0.
        bool paneExists;
        int mode;
        LoadAction action;
        // The size the viewer goes on with. It is 0 where the contents are not going to be loaded
        // as text, as for a folder, a pending question or a hex view over the limit.
        uint64_t keptSize;
        // Hex shows that this flag depends on size and not on mode alone: 100 bytes leave it
        // false, four times the limit set it.
        bool emptyText;
    } const cases[] = {
        {"folder", true, true, false, true, false, false, 0, false, 5, true, 2,
         LoadAction::ShowPicture, 0, true},
        {"no filter for the extension", true, false, false, false, false, false, 10, false, 3, true,
         2, LoadAction::ShowPicture, 0, true},
        {"none filter", true, false, false, true, true, false, 10, false, 3, true, 2,
         LoadAction::ShowPicture, 0, true},
        {"missing, bytes filter", false, false, false, true, false, true, 0, false, 5, true, 3,
         LoadAction::OpenFile, 0, false},
        {"missing, html filter", false, false, false, true, false, false, 0, false, 5, true, 2,
         LoadAction::ShowPicture, 0, true},
        {"exactly the limit", true, false, false, true, false, true, limit, false, 5, true, 3,
         LoadAction::OpenFile, limit, false},
        {"one byte over", true, false, false, true, false, true, limit + 1, false, 5, true, 0,
         LoadAction::AskBigFile, 0, true},
        {"one byte over, forced", true, false, false, true, false, true, limit + 1, true, 0, true,
         3, LoadAction::OpenFile, limit + 1, false},
        {"over, no pane", true, false, false, true, false, true, limit + 1, false, 5, false, 3,
         LoadAction::EmptyText, 0, true},
        {"hex stays hex when large", true, false, false, true, false, true, limit * 4, false, 4,
         true, 4, LoadAction::ShowHex, 0, true},
        {"hex, small", true, false, false, true, false, false, 100, false, 4, true, 4,
         LoadAction::ShowHex, 100, false},
        {"filter text", true, false, false, true, false, false, 100, false, 2, true, 3,
         LoadAction::FilterText, 100, false},
        {"fifo never opened", true, false, true, true, false, true, 0, false, 5, true, 3,
         LoadAction::EmptyText, 0, true},
    };
    for (const Case& c : cases)
    {
        LoadModeInput in;
        in.found = c.found;
        in.isFolder = c.folder;
        in.isSpecial = c.special;
        in.hasFilter = c.hasFilter;
        in.isNoneFilter = c.none;
        in.isBytesFilter = c.bytes;
        in.fileSize = c.size;
        in.force = c.force;
        in.displaySizeLimit = limit;
        in.currentMode = c.current;
        in.bigFilePaneExists = c.paneExists;
        const LoadModeDecision d = DecideLoadMode(in);
        EXPECT_EQ(d.mode, c.mode) << c.name;
        EXPECT_EQ(int(d.action), int(c.action)) << c.name;
        EXPECT_EQ(d.fileSize, c.keptSize) << c.name;
        EXPECT_EQ(d.emptyText, c.emptyText) << c.name;
    }
}

// The compaction works in place and returns the length that is left, so the string has to be cut
// to it or old bytes would trail behind. The parameter is a copy, which leaves the table's input
// intact for the failure message.
std::string Compact(std::string text)
{
    const size_t n = CompactFilterText(reinterpret_cast<BYTE*>(text.data()), text.size());
    text.resize(n);
    return text;
}

TEST(ViewerLoadCompaction, WhiteSpaceRunsAndLineBreaks)
{
    struct Case
    {
        // A run of blanks keeps its first character, a run of line breaks becomes one, and white
        // space at the start of the text or a line goes. In the first case the 12 bytes shrink to
        // 7: the space before the break stays, and the bytes already freed make room for a full CR
        // LF. Control bytes such as 0x01 and 0x7F are dropped, while UTF-8 letters pass through.
        std::string in, out;
    } const cases[] = {
        {"  a\t\tb  \n\n c", "a\tb \r\nc"},
        {"a\nb", "a\nb"}, // nothing freed before the line feed: a bare LF
        {"\n\n\r\n  x\r\ny", "x\r\ny"},
        {"a\x01\x02"
         "b\x7f",
         "ab"},
        {"", ""},
        {"   \n\t\t", ""},
        {"\xc3\xa9t\xc3\xa9  \xd0\xb6", "\xc3\xa9t\xc3\xa9 \xd0\xb6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compact(c.in), c.out) << c.in;
    // Text that starts with a byte-order mark is kept as it is.
    for (const std::string& bom :
         {std::string("\xEF\xBB\xBF"), std::string("\xFF\xFE"), std::string("\xFE\xFF"),
          std::string("\xFF\xFE\0\0", 4), std::string("\0\0\xFE\xFF", 4)})
    {
        // The spaces and the double line feed would shrink in ordinary text, so an unchanged
        // result shows that the mark alone stops the compaction.
        const std::string text = bom + "  a\n\n";
        EXPECT_EQ(Compact(text), text);
    }
    // The UTF-32 little-endian mark begins with the UTF-16 one, FF FE, so the longer mark has to
    // be tried first. With three bytes available the longer one cannot fit and the answer is 2.
    EXPECT_EQ(ByteOrderMarkLength(reinterpret_cast<const BYTE*>("\xFF\xFE\0\0"), 4), 4u);
    EXPECT_EQ(ByteOrderMarkLength(reinterpret_cast<const BYTE*>("\xFF\xFE\0"), 3), 2u);
    // A mark cut short is no mark: the UTF-8 one needs its third byte.
    EXPECT_EQ(ByteOrderMarkLength(reinterpret_cast<const BYTE*>("\xEF\xBB"), 2), 0u);
}

TEST(ViewerLoadHighlight, WordsOfTheSearchString)
{
    struct Case
    {
        // The words come from the part after the first ":/"; without that separator there are
        // none. Closed quotations come first and stay whole, even an empty one. The rest is then
        // split at characters that are neither letters nor digits, so err-42 gives err and 42. A
        // quote left open acts as a plain separator, which puts two last in its case.
        WString search;
        std::vector<WString> words;
    } const cases[] = {
        {u"*.txt:/quick fox", {u"quick", u"fox"}},
        {u"quick fox", {}},
        {u":/\"brown fox\" jumps", {u"brown fox", u"jumps"}},
        {u":/a \"\" b", {u"", u"a", u"b"}},
        {u":/x \"one\" y \"two", {u"one", u"x", u"y", u"two"}},
        {u"*.log:/err-42, warn", {u"err", u"42", u"warn"}},
        {u"*.txt:/быстрая лиса", {u"быстрая", u"лиса"}},
        {u"a:/b:/c", {u"b", u"c"}},
        {u"", {}},
    };
    // Comparing vectors checks the order too, so quoted phrases must precede the single words.
    for (const Case& c : cases)
        EXPECT_EQ(BuildHighlightWords(c.search), c.words);
}

// The big-file question is asked once per file as it is: a text place
// recorded after the file's last write means it was shown as text.
TEST(ViewerLoadPosition, ShownAsTextSinceTheLastWrite)
{
    // 2024-01-01 00:00:00 UTC as a Windows file time, and as a stamp.
    constexpr uint64_t kWritten = (uint64_t(1704067200) + 11644473600ull) * 10000000ull;
    // Stamps count seconds from 2020-01-01 UTC, which keeps them within 32 bits: this one is
    // 126230400. File times count 100-nanosecond steps from 1601, hence the offset of 11644473600
    // seconds and the factor of ten million above.
    constexpr int32_t kStamp = 1704067200 - 1577836800;
    struct Case
    {
        const char* name;
        // An offset of -1 means that no place was recorded. With both text offsets at -1 the file
        // was not seen as text, however recent the stamp is.
        int64_t caret;
        int64_t first;
        // A stamp has whole seconds, so one equal to the write's second counts as later; one
        // second less means the file has been written since.
        int32_t stamp;
        // Zero stands for an unknown write time. There is nothing to compare the stamp with, so
        // the answer is no.
        uint64_t written;
        bool shown;
    } const cases[] = {
        {"recorded after the write", 10, 0, kStamp + 60, kWritten, true},
        {"recorded in the second of the write", 0, 0, kStamp, kWritten, true},
        {"written again since", 10, 0, kStamp - 1, kWritten, false},
        {"seen only in hex", -1, -1, kStamp + 60, kWritten, false},
        {"never recorded", -1, -1, 0, kWritten, false},
        {"no write time known", 0, 0, kStamp, 0, false},
    };
    for (const Case& c : cases)
    {
        ViewPosition p;
        p.caretOffset = c.caret;
        p.firstVisibleOffset = c.first;
        p.stamp = c.stamp;
        EXPECT_EQ(WasShownAsText(p, c.written), c.shown) << c.name;
    }
}

TEST(ViewerLoadPosition, UnsetAndPastTheEnd)
{
    ViewPosition unset;
    // The offsets of a new position are unset. Normalizing turns them into 0, so the caller can
    // use them as places in the file.
    const ViewPosition zero = NormalizeViewPosition(unset);
    EXPECT_EQ(zero.caretOffset, 0);
    EXPECT_EQ(zero.firstVisibleOffset, 0);
    EXPECT_EQ(zero.hexCaretOffset, 0);
    EXPECT_EQ(zero.hexFirstVisibleOffset, 0);

    ViewPosition some;
    some.caretOffset = 500;
    some.firstVisibleOffset = 20;
    some.hexCaretOffset = -1;
    some.hexFirstVisibleOffset = 7;
    // The two limits are separate, 100 for the text offsets and 5 for the hex ones. Caret 500
    // comes down to 100, 20 stays, the unset -1 becomes 0 and 7 comes down to 5.
    const ViewPosition clamped = NormalizeViewPosition(some, 100, 5);
    EXPECT_EQ(clamped.caretOffset, 100);
    EXPECT_EQ(clamped.firstVisibleOffset, 20);
    EXPECT_EQ(clamped.hexCaretOffset, 0);
    EXPECT_EQ(clamped.hexFirstVisibleOffset, 5);
    // Without limits a large offset is left as it is; a file that has become shorter is handled
    // only when its sizes are passed.
    EXPECT_EQ(NormalizeViewPosition(some).caretOffset, 500);
}
} // namespace
