// The panel commands' rules without a window: function-key labels, sort
// keys, the select-mask history, the console text and the thumbnail size.
#include "filemanager/operations/PanelCommandRules.h"

#include "app/core/AppStringTable.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
// Held keys arrive as bits in one word and sticky keys as three flags, and both are merged before
// a row is chosen: 0x02 with sticky Shift gives the same row as holding Alt and Shift. The eight
// combinations cover each row once.
TEST(PanelCommandRules, LabelsOfEveryRowUnderHeldAndStickyModifiers)
{
    struct Case
    {
        const char* name;
        uint32_t word;
        bool alt, ctrl, shift; // sticky on the bar
        // The rows lie 12 ids apart, one id per function key, so the id is base plus the
        // zero-based key number. F2 under Shift is 397 + 1 = 398.
        uint32_t base;
        const char* row;
        const char* labels[12];
    } const cases[] = {
        {"none", 0, false, false, false, 373, "IDS_FILEMANAGER_LABEL_BASE",
         {"Help", "Rename", "View", "Edit", "Copy", "Move", "New Folder", "Delete", "Open Archive",
          "Create Archive", "Maximize", "Windows"}},
        {"left Alt", 0x01, false, false, false, 385, "IDS_FILEMANAGER_ALT_LABEL_BASE",
         {"LChDrv", "RChDrv", "View", "Exit", "Next Pane", "Pane SelDlg", "Find", "_____", "_____",
          "CalcSpc", "Maximize", "_____"}},
        {"sticky Shift", 0, false, false, true, 397, "IDS_FILEMANAGER_SHIFT_LABEL_BASE",
         {"_____", "Prev Bookmark", "Open As Table", "Edit New", "Copy", "Rename", "_____", "Delete",
          "_____", "_____", "_____", "_____"}},
        {"right Ctrl", 0x08, false, false, false, 409, "IDS_FILEMANAGER_CTRL_LABEL_BASE",
         {"Left", "Right", "_____", "CloseTab", "ExtCopy", "_____", "Replace", "_____", "_____",
          "Images Preview", "Full Screen", "Open Selected File Folder"}},
        {"Alt + sticky Shift", 0x02, false, false, true, 421, "IDS_FILEMANAGER_ALT_SHIFT_LABEL_BASE",
         {"_____", "_____", "_____", "Exit", "Prev Pane", "Pane SelDlg", "_____", "_____", "_____",
          "_____", "_____", "_____"}},
        {"Alt+Ctrl", 0x05, false, false, false, 433, "IDS_FILEMANAGER_ALT_CTRL_LABEL_BASE",
         {"Order", "Number", "Name", "Extens", "Modinf", "Size", "Unsort", "Creatn", "Access",
          "Attrib", "Path", "Type"}},
        {"Shift + sticky Ctrl", 0x10, false, true, false, 445,
         "IDS_FILEMANAGER_SHIFT_CTRL_LABEL_BASE",
         {"_____", "Next Bookmark", "_____", "Hex", "_____", "_____", "_____", "_____", "_____",
          "_____", "_____", "Add Extern"}},
        {"all sticky", 0, true, true, true, 457, "IDS_FILEMANAGER_ALT_SHIFT_CTRL_LABEL_BASE",
         {"_____", "_____", "_____", "_____", "_____", "_____", "_____", "_____", "_____", "_____",
          "_____", "_____"}},
    };
    CAppStringTable table;
    // Collects the keys over all cases. A set drops duplicates, so 8 rows of 12 keys reach a size
    // of 96 only if no two labels share a key.
    std::set<WString> keys;
    for (const Case& c : cases)
    {
        for (int item = 0; item < 12; ++item)
        {
            const PanelFKeyLabel label = ChoosePanelFKeyLabel(item, c.word, c.alt, c.ctrl, c.shift);
            EXPECT_EQ(label.id, c.base + uint32_t(item)) << c.name << " F" << item + 1;
            EXPECT_EQ(WideToUtf8(label.key), std::string(c.row) + "_F" + std::to_string(item + 1));
            // The built-in text: the label, then the tool-tip after "\n".
            const std::string text = WideToUtf8(table.GetString(label.id, label.key));
            // When the text has no "\n", find returns npos and substr keeps the whole string, so
            // labels without a tool-tip pass through the same check.
            EXPECT_EQ(text.substr(0, text.find('\n')), c.labels[item]) << c.name << " F" << item + 1;
            keys.insert(label.key);
        }
    }
    EXPECT_EQ(keys.size(), 96u) << "every label has a key of its own";
    // Key numbers just outside 0 to 11 give id 0, so a caller can tell that there is no label.
    EXPECT_EQ(ChoosePanelFKeyLabel(-1, 0, false, false, false).id, 0u);
    EXPECT_EQ(ChoosePanelFKeyLabel(12, 0, false, false, false).id, 0u);
}

TEST(PanelCommandRules, SortKeysNameTheirColumns)
{
    // Column ids for F1 to F12 under Alt+Ctrl. Column 151 stands at F1, F2 and F7, so the column
    // alone does not identify the key; the direct flag, set for F1 and no other key, separates
    // that one.
    const int32_t columns[12] = {151, 151, 304, 157, 158, 163, 151, 159, 160, 307, 152, 305};
    for (uint32_t n = 0; n < 12; ++n)
    {
        const PanelSortKey key = GetPanelSortKey(ID_FKEY_ALT_CTRL + n);
        EXPECT_EQ(key.columnId, columns[n]) << "F" << n + 1;
        EXPECT_EQ(key.direct, n == 0) << "F" << n + 1;
    }
    // The commands directly before and after the block of twelve give column 0, which pins both
    // ends of the accepted range.
    EXPECT_EQ(GetPanelSortKey(ID_FKEY_ALT_CTRL - 1).columnId, 0);
    EXPECT_EQ(GetPanelSortKey(ID_FKEY_ALT_CTRL + 12).columnId, 0);
}

TEST(PanelCommandRules, TheNewestMaskEntryDecidesWhatIsSelected)
{
    // The chosen filter is returned as a pointer into this vector, so the vector must outlive the
    // result and must not be resized while the result is in use.
    std::vector<CFileFilterInfo> filters(2);
    filters[0].m_strName = u"Pictures";
    filters[1].m_strName = u"Big";
    const WString longMask(10000, u'*');
    struct Case
    {
        const char* name;
        std::vector<WString> history;
        bool select;
        GroupMaskChoice::Kind kind;
        WString mask;
        // Index into filters of the expected match, or -1 where the returned pointer has to be
        // null.
        int filter;
    } const cases[] = {
        {"mask", {u"*.txt", u"*.doc"}, true, GroupMaskChoice::Mask, u"*.txt", -1},
        {"named filter, other case", {u">pictures"}, true, GroupMaskChoice::Filter, u"", 0},
        {"named filter missing", {u">Music", u"*.txt"}, true, GroupMaskChoice::Nothing, u"", -1},
        {"'>' alone", {u">"}, true, GroupMaskChoice::Nothing, u"", -1},
        {"empty entry", {u"", u"*.txt"}, true, GroupMaskChoice::Nothing, u"", -1},
        {"no history", {}, true, GroupMaskChoice::Nothing, u"", -1},
        {"unselect takes '>' as a mask", {u">Big"}, false, GroupMaskChoice::Mask, u">Big", -1},
        {"unselect mask", {u"a*"}, false, GroupMaskChoice::Mask, u"a*", -1},
        {"a very long mask", {longMask}, true, GroupMaskChoice::Mask, longMask, -1},
    };
    for (const Case& c : cases)
    {
        const GroupMaskChoice got = ResolveGroupMask(c.history, filters, c.select);
        EXPECT_EQ(got.kind, c.kind) << c.name;
        EXPECT_EQ(got.mask, c.mask) << c.name;
        EXPECT_EQ(got.filter, c.filter < 0 ? nullptr : &filters[size_t(c.filter)]) << c.name;
    }
}

// Names made of harmless characters, Cyrillic letters included, stay bare, and others are put in
// single quotes. A quote inside closes the word, adds \' and opens it again, so it's becomes
// 'it'\''s'. Control characters go into a $'...' piece as octal, with a line feed written as \012.
// An empty name still has to be a word, hence ''.
TEST(PanelCommandRules, ConsoleTextIsOneShellWordWhateverTheNameHolds)
{
    struct Case
    {
        WString name;
        const char* text;
    } const cases[] = {
        {u"plain.txt", "plain.txt"},
        {u"a b", "'a b'"},
        {u"..", "'/home/u/my dir'"},
        {u"it's", "'it'\\''s'"},
        {u"a;rm -rf x", "'a;rm -rf x'"},
        {u"$(id)", "'$(id)'"},
        {u"line\nnext", "'line'$'\\012''next'"},
        {u"tab\there", "'tab'$'\\011''here'"},
        {u"Привет", "Привет"},
        {u"", "''"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(MakeConsoleNameText(c.name, u"/home/u/my dir")), c.text)
            << WideToUtf8(c.name);
    // The text never holds a raw line break, so nothing in it runs as Enter.
    EXPECT_EQ(MakeConsoleNameText(u"a\r\nb", u"/").find_first_of(u"\r\n"), WString::npos);
    // The name ".." is replaced by the folder before quoting is decided: /tmp needs no quotes,
    // while the folder with a blank in the table above gets them.
    EXPECT_EQ(WideToUtf8(MakeConsoleNameText(u"..", u"/tmp")), "/tmp");
}

TEST(PanelCommandRules, ThumbnailSizeTakesOnlyANewNumberIn20To1000)
{
    // The current size passed below is 96, so "96" is refused as unchanged. "2147483648" is one
    // more than a 32-bit int holds, and "4294967446" is 2^32 + 150, which would pass as 150 if the
    // number were cut to 32 bits. A leading blank is accepted.
    struct Case
    {
        WString text;
        bool taken;
        int size;
    } const cases[] = {
        {u"150", true, 150},      {u"20", true, 20},          {u"1000", true, 1000},
        {u"19", false, 0},        {u"1001", false, 0},        {u"abc", false, 0},
        {u"96", false, 0},        {u"2147483648", false, 0},  {u"-5", false, 0},
        {u"4294967446", false, 0}, {u"", false, 0},           {u" 200", true, 200},
    };
    for (const Case& c : cases)
    {
        // Starts at 0, the value the refused cases expect to find afterwards.
        int size = 0;
        EXPECT_EQ(ParseThumbnailSize(c.text, 96, size), c.taken) << WideToUtf8(c.text);
        EXPECT_EQ(size, c.size) << WideToUtf8(c.text);
    }
}
} // namespace
