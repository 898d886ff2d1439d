// The console view's decisions without a window: colours and runs, cells
// under points, sizes, scrolling, labels, mouse records, keys, shell words,
// folders, cursor animation and the settings every console starts from.
#include "console/ConsoleCursorState.h"
#include "console/ConsoleFolderLogic.h"
#include "console/ConsoleHandler.h"
#include "console/ConsoleViewLogic.h"
#include "console/protocol/ConsolePalette.h"
#include "platform/Utf8.h"
#include "platform/VirtualKeys.h"
#include "tests/console/ConsoleTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{

// Builds one handler, changes its settings through the reference it hands out, and only then
// builds a second. Settings kept in shared or static state would carry the first handler's font
// into the second, and the font checks below would fail.
TEST(ConsoleSettingsDefaults, EveryConsoleStartsFromTheBuiltInValues)
{
    ConsoleHandler first(TestConsoleFolders());
    // This must be a reference. A copy would leave the handler's own settings untouched, and the
    // test would pass without proving anything.
    ConsoleSettingsSet& changed = first.Settings();
    changed.appearanceSettings.fontSettings.strName = u"DejaVu Sans Mono";
    changed.appearanceSettings.fontSettings.bUseColor = true;
    changed.appearanceSettings.fontSettings.crFontColor = 0x123456;
    changed.appearanceSettings.fontSettings.dwSize = 20;

    ConsoleHandler second(TestConsoleFolders());
    const ConsoleSettingsSet& s = second.Settings();
    // The expected values are written out as literals, so a changed default fails here and has to
    // be changed on purpose in both places.
    EXPECT_EQ(s.consoleSettings.dwRefreshInterval, 100u);
    EXPECT_EQ(s.consoleSettings.dwChangeRefreshInterval, 10u);
    EXPECT_EQ(s.consoleSettings.dwBufferRows, 0u);
    EXPECT_EQ(s.consoleSettings.dwBufferColumns, 0u);
    EXPECT_TRUE(s.consoleSettings.bStartHidden);
    const FontSettings& font = s.appearanceSettings.fontSettings;
    EXPECT_EQ(font.strName, u"Courier New");
    EXPECT_EQ(font.dwSize, 10u);
    EXPECT_FALSE(font.bBold || font.bItalic || font.bUseColor);
    EXPECT_EQ(font.dwSmoothing, 0u);
    EXPECT_EQ(font.crFontColor, 0u);
    EXPECT_EQ(s.appearanceSettings.windowSettings.strTitle, u"Console");
    EXPECT_FALSE(s.appearanceSettings.windowSettings.bUseConsoleTitle);
    EXPECT_TRUE(s.appearanceSettings.windowSettings.bShowCommand);
    EXPECT_TRUE(s.appearanceSettings.controlsSettings.bShowScrollbars);
    EXPECT_FALSE(s.appearanceSettings.controlsSettings.bHideSingleTab);
    EXPECT_EQ(s.appearanceSettings.stylesSettings.dwInsideBorder, 2u);
    EXPECT_EQ(s.appearanceSettings.stylesSettings.crSelectionColor, ConsoleRgb(255, 255, 255));
    EXPECT_EQ(s.appearanceSettings.positionSettings.nX, -1);
    EXPECT_EQ(s.appearanceSettings.positionSettings.nDocked, -1);
    EXPECT_EQ(s.appearanceSettings.transparencySettings.byActiveAlpha, 255);
    EXPECT_EQ(s.appearanceSettings.transparencySettings.byInactiveAlpha, 255);
    EXPECT_TRUE(s.behaviorSettings.copyPasteSettings.bClearOnCopy);
    EXPECT_FALSE(s.behaviorSettings.copyPasteSettings.bCopyOnSelect);
    EXPECT_EQ(s.behaviorSettings.scrollSettings.dwPageScrollRows, 0u);
    EXPECT_FALSE(s.hotKeys.bUseScrollLock);
    EXPECT_TRUE(s.tabSettings.tabDataVector.empty());

    // The colour passed in comes back as the tab's background, while the cursor keeps its own
    // grey. Three different components would also show up swapped channels.
    const TabData tab = MakeConsoleTabData(s, ConsoleRgb(1, 2, 3));
    EXPECT_EQ(tab.strTitle, u"Console");
    EXPECT_EQ(tab.dwCursorStyle, 5u);
    EXPECT_EQ(tab.crCursorColor, ConsoleRgb(192, 192, 192));
    EXPECT_EQ(tab.crBackgroundColor, ConsoleRgb(1, 2, 3));
}

// An attribute holds the text colour in its low four bits and the background in the next four:
// 0x1E is entry 14 (yellow) on entry 1 (dark blue). 0x07 has background entry 0, and that cell is
// reported as transparent.
TEST(ConsoleCells, ColoursComeFromTheTableUnlessTheFontColourIsInUse)
{
    ConsoleSettingsSet settings;
    CellColors c = GetCellColors(0x1E, settings);
    EXPECT_EQ(c.text, ConsoleRgb(255, 255, 0));
    EXPECT_EQ(c.background, ConsoleRgb(0, 0, 128));
    EXPECT_FALSE(c.transparent);
    EXPECT_TRUE(GetCellColors(0x07, settings).transparent);

    // The font colour replaces only the text colour. The background still comes from the
    // attribute, so the second lookup keeps the same dark blue.
    settings.appearanceSettings.fontSettings.bUseColor = true;
    settings.appearanceSettings.fontSettings.crFontColor = ConsoleRgb(1, 2, 3);
    c = GetCellColors(0x1E, settings);
    EXPECT_EQ(c.text, ConsoleRgb(1, 2, 3));
    EXPECT_EQ(c.background, ConsoleRgb(0, 0, 128));
}

TEST(ConsoleCells, ARowIsDrawnInRunsOfEqualColoursWithWideCharactersOnce)
{
    ConsoleSettingsSet settings;
    // "a" grey, wide "日" (two cells) and "b" yellow on blue, then grey.
    const std::vector<CHAR_INFO> row = {
        {u'a', 0x07},
        {u'\x65E5', WORD(0x1E | COMMON_LVB_LEADING_BYTE)},
        {u'\x65E5', WORD(0x1E | COMMON_LVB_TRAILING_BYTE)},
        {u'b', 0x1E},
        {u' ', 0x07},
    };
    // Runs are split by colour and not by the raw attribute word: the leading and trailing flags
    // make the three middle attributes differ, yet they form one run. That run covers 3 cells but
    // holds 2 characters, so a run's text length can't stand in for its width.
    const std::vector<CellRun> runs = BuildRowRuns(row.data(), int(row.size()), settings);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].column, 0);
    EXPECT_EQ(runs[0].cells, 1);
    EXPECT_EQ(runs[1].column, 1);
    EXPECT_EQ(runs[1].cells, 3);
    EXPECT_EQ(runs[1].text, u"\x65E5" u"b");
    // The run after the wide character starts after both its cells.
    EXPECT_EQ(runs[2].column, 4);
}

// A point loses the border, is divided by the cell size and is moved by the window's origin. For
// (10, 18) that is (10 - 2) / 8 = 1 and (18 - 2) / 16 = 1, giving column 10 + 1 and row 100 + 1.
// At (9, 17) both divisions still give 0.
TEST(ConsoleGeometryTest, ClientPointsBecomeCellsOfTheWindow)
{
    ConsoleInfo info{};
    info.srWindow = {10, 100, 89, 124}; // 80 x 25, scrolled right 10 and down 100
    const ConsoleGeometry g{2, 8, 16};
    struct Case
    {
        int x, y;
        SHORT column, row;
    } cases[] = {
        {2, 2, 10, 100},
        {9, 17, 10, 100},
        {10, 18, 11, 101},
        {0, 0, 10, 100},           // inside the border: the first cell
        {5000, 5000, 89, 124},     // past the window: its last cell
        {-200, 40, 89, 101},       // left of the buffer: the previous row, clamped to the window
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // The 120 is the buffer's width and the 80 the window's. For (-200, 40) the column is
        // negative, so the cell becomes the last one of the row above: row 102 turns into 101, and
        // the column is then clamped to the window's right edge, 89.
        const COORD cell = ClientToCell(c.x, c.y, info, 120, 80, g);
        EXPECT_EQ(cell.X, c.column);
        EXPECT_EQ(cell.Y, c.row);
    }
    // Without a buffer width the window's is the last column.
    info.srWindow = {0, 0, 79, 24};
    // A buffer width of 0 falls back to the 80 window columns, so stepping back a row lands on
    // column 79. In the next check the point is already in row 0; the row above would be -1, and
    // the clamp holds it at 0.
    EXPECT_EQ(ClientToCell(-200, 40, info, 0, 80, g).X, 79);
    EXPECT_EQ(ClientToCell(-200, 1, info, 0, 80, g).Y, 0);
}

// The border counts on both sides: 644 = 2 * 2 + 80 * 8 and 404 = 2 * 2 + 25 * 16. Adding 7 and 15
// pixels, as in 651 x 419, is still short of another cell. Zero, negative and too small sizes give
// 1, so a caller never gets an empty screen.
TEST(ConsoleGeometryTest, AWindowHoldsWholeCellsAndNeverLessThanOne)
{
    const ConsoleGeometry g{2, 8, 16};
    struct Case
    {
        int width, height;
        // Rows come before columns here, the reverse of the width and height above.
        DWORD rows, columns;
    } cases[] = {
        {644, 404, 25, 80}, {651, 419, 25, 80}, {3, 3, 1, 1}, {0, 0, 1, 1}, {-10, 20, 1, 1},
    };
    for (const Case& c : cases)
    {
        const ConsoleSize size = ConsoleSizeFromPixels(c.width, c.height, g);
        EXPECT_EQ(size.rows, c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(size.columns, c.columns) << c.width << "x" << c.height;
    }
}

// The result is a distance from the current row, not a target. For the two thumb codes it is thumb
// minus current: 40 - 5 = 35 and 2 - 5 = -3. The other codes ignore the thumb, which is why the
// end-scroll case gives 0 although its thumb is at 40.
TEST(ConsoleScrolling, CodesMoveByLinesPagesOrToTheThumb)
{
    struct Case
    {
        int code, thumb, current, page, delta;
    } cases[] = {
        {SB_LINEUP, 0, 5, 25, -1},       {SB_LINEDOWN, 0, 5, 25, 1},
        {SB_PAGEUP, 0, 5, 25, -25},      {SB_PAGEDOWN, 0, 5, 25, 25},
        {SB_THUMBPOSITION, 40, 5, 25, 35}, {SB_THUMBTRACK, 2, 5, 25, -3},
        {8 /* end scroll */, 40, 5, 25, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollDelta(c.code, c.thumb, c.current, c.page), c.delta) << c.code;
    ConsoleSettingsSet settings;
    // A setting of 0 means a page is as tall as the window; a non-zero setting takes the place of
    // that height.
    EXPECT_EQ(ScrollPage(settings, 25), 25);
    settings.behaviorSettings.scrollSettings.dwPageScrollRows = 3;
    EXPECT_EQ(ScrollPage(settings, 25), 3);
}

// Left and right keys count alike: 0x01 and 0x02 are Alt, 0x04 and 0x08 are Ctrl, 0x10 is Shift.
// Each of the eight modifier sets owns twelve consecutive ids, so the bases lie 12 apart, from 813
// to 897.
TEST(ConsoleLabels, EachModifierSetHasItsRowAndEachKeyItsOwnKey)
{
    struct Case
    {
        uint32_t modifiers;
        bool latchedAlt, latchedCtrl, latchedShift;
        uint32_t base;
        const char* key;
    } cases[] = {
        {0, false, false, false, 813, "IDS_CONSOLE_LABEL_BASE"},
        {0x02, false, false, false, 825, "IDS_CONSOLE_ALT_LABEL_BASE"},
        {0x01, false, false, false, 825, "IDS_CONSOLE_ALT_LABEL_BASE"},
        {0x10, false, false, false, 837, "IDS_CONSOLE_SHIFT_LABEL_BASE"},
        {0x08, false, false, false, 849, "IDS_CONSOLE_CTRL_LABEL_BASE"},
        {0x12, false, false, false, 861, "IDS_CONSOLE_ALT_SHIFT_LABEL_BASE"},
        {0x06, false, false, false, 873, "IDS_CONSOLE_ALT_CTRL_LABEL_BASE"},
        // Shift with the left Ctrl.
        {0x18, false, false, false, 885, "IDS_CONSOLE_SHIFT_CTRL_LABEL_BASE"},
        {0x1F, false, false, false, 897, "IDS_CONSOLE_ALT_SHIFT_CTRL_LABEL_BASE"},
        // Latched modifiers on the bar count as held.
        {0x10, true, true, false, 897, "IDS_CONSOLE_ALT_SHIFT_CTRL_LABEL_BASE"},
        {0, false, false, true, 837, "IDS_CONSOLE_SHIFT_LABEL_BASE"},
    };
    for (const Case& c : cases)
        for (int item : {0, 7, 11})
        {
            const ConsoleLabelChoice choice =
                ChooseConsoleFKeyLabel(item, c.modifiers, c.latchedAlt, c.latchedCtrl,
                                       c.latchedShift);
            // The item counts from 0 but the key's name from 1: item 11 in the last row gives id
            // 897 + 11 = 908 and a name ending in _F12. Items 0 and 11 check both ends of a row.
            EXPECT_EQ(choice.id, c.base + uint32_t(item)) << c.key;
            EXPECT_EQ(WideToUtf8(choice.key), std::string(c.key) + "_F" + std::to_string(item + 1));
        }
    // Id 0 stands for no label. Without the range check, item 12 would give 813 + 12 = 825, which
    // is the first label of the Alt row, and the mistake would go unnoticed.
    EXPECT_EQ(ChooseConsoleFKeyLabel(12, 0, false, false, false).id, 0u);
    EXPECT_EQ(ChooseConsoleFKeyLabel(-1, 0, false, false, false).id, 0u);
}

TEST(ConsoleMouse, ButtonEventsBecomeConsoleMouseRecords)
{
    using A = ConsoleMouseAction;
    struct Case
    {
        A action;
        // `held` is the set of buttons down once the event has happened: it includes a button just
        // pressed and leaves out one just released.
        DWORD button, held, state, flags;
    } cases[] = {
        {A::Press, FROM_LEFT_1ST_BUTTON_PRESSED, 1, 1, 0},
        {A::Press, RIGHTMOST_BUTTON_PRESSED, 2, 2, 0},
        {A::DoubleClick, FROM_LEFT_2ND_BUTTON_PRESSED, 4, 4, DOUBLE_CLICK},
        {A::Press, 16, 16, 16, 0},
        {A::Release, FROM_LEFT_1ST_BUTTON_PRESSED, 0, 0, 0},
        {A::Move, 0, 2 | 4, 2, MOUSE_MOVED},
        {A::Move, 0, 1 | 2 | 8, 1, MOUSE_MOVED},
        {A::Move, 0, 8 | 16, 8, MOUSE_MOVED},
    };
    for (const Case& c : cases)
    {
        // A press or double click reports its own button and a release reports none. A move
        // reports just the lowest held bit, even when several are down: 2 | 4 gives 2, and 1 | 2 |
        // 8 gives 1.
        const ConsoleMouseRecord r = MakeConsoleMouseRecord(c.action, c.button, c.held);
        EXPECT_EQ(r.buttonState, c.state) << int(c.action) << " " << c.held;
        EXPECT_EQ(r.eventFlags, c.flags) << int(c.action) << " " << c.held;
    }
}

// A key is forwarded, dropped, or turned into a copy, paste or scroll. Scrolling needs both the
// setting and the lock: the two page down cases that have only one of them are forwarded. Even
// with both, Home still goes to the console.
TEST(ConsoleKeys, TheViewKeepsOnlyItsOwnKeys)
{
    using K = ConsoleKeyAction;
    ConsoleSettingsSet plain;
    ConsoleSettingsSet scrolling;
    scrolling.hotKeys.bUseScrollLock = true;
    scrolling.behaviorSettings.scrollSettings.dwPageScrollRows = 7;
    // The four flags are set by position: Shift, Ctrl, Alt, Scroll Lock. Reordering the fields of
    // the struct would silently change what these states mean.
    const ConsoleKeyState none{};
    const ConsoleKeyState shift{true, false, false, false};
    const ConsoleKeyState ctrl{false, true, false, false};
    const ConsoleKeyState alt{false, false, true, false};
    const ConsoleKeyState locked{false, false, false, true};
    struct Case
    {
        const char* name;
        WORD vk;
        ConsoleKeyState keys;
        const ConsoleSettingsSet* settings;
        // This decides what Ctrl+C does: it copies at the prompt, but a running program must still
        // receive it. Scrolling doesn't depend on it, as the "down" case shows.
        bool shellInFront;
        K action;
        int columnDelta, rowDelta;
    } cases[] = {
        {"letter", 'A', none, &plain, true, K::Forward, 0, 0},
        {"alt+enter", VK_RETURN, alt, &plain, true, K::Drop, 0, 0},
        {"alt+space", VK_SPACE, alt, &plain, true, K::Drop, 0, 0},
        {"enter", VK_RETURN, none, &plain, true, K::Forward, 0, 0},
        {"ctrl+c at the prompt", 'C', ctrl, &plain, true, K::Copy, 0, 0},
        {"ctrl+c to a program", 'C', ctrl, &plain, false, K::Forward, 0, 0},
        {"ctrl+v", 'V', ctrl, &plain, true, K::Paste, 0, 0},
        {"shift+insert", VK_INSERT, shift, &plain, true, K::Paste, 0, 0},
        {"ctrl+insert", VK_INSERT, ctrl, &plain, true, K::Copy, 0, 0},
        {"shift+delete", VK_DELETE, shift, &plain, true, K::Drop, 0, 0},
        {"ctrl+x", 'X', ctrl, &plain, true, K::Drop, 0, 0},
        {"ctrl+d", 'D', ctrl, &plain, true, K::Forward, 0, 0},
        {"page down, lock off", VK_NEXT, none, &scrolling, true, K::Forward, 0, 0},
        {"page down, lock unused", VK_NEXT, locked, &plain, true, K::Forward, 0, 0},
        {"page down", VK_NEXT, locked, &scrolling, true, K::Scroll, 0, 7},
        {"page up", VK_PRIOR, locked, &scrolling, true, K::Scroll, 0, -7},
        {"up", VK_UP, locked, &scrolling, true, K::Scroll, 0, -1},
        {"down", VK_DOWN, locked, &scrolling, false, K::Scroll, 0, 1},
        {"left", VK_LEFT, locked, &scrolling, true, K::Scroll, -1, 0},
        {"right", VK_RIGHT, locked, &scrolling, true, K::Scroll, 1, 0},
        {"home", VK_HOME, locked, &scrolling, true, K::Forward, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Page scrolling takes its 7 rows from the settings, not from the 25 passed here; the
        // arrow keys move by 1 whatever the page size is.
        const ConsoleKeyDecision d =
            FilterConsoleKey(c.vk, c.keys, *c.settings, c.shellInFront, 25, 80);
        EXPECT_EQ(int(d.action), int(c.action)) << c.name;
        EXPECT_EQ(d.columnDelta, c.columnDelta) << c.name;
        EXPECT_EQ(d.rowDelta, c.rowDelta) << c.name;
    }
}

// Inside single quotes a shell expands nothing, so $(touch x) and backquotes stay plain text. A
// single quote in the name closes the word, is escaped, and opens it again: b'c becomes b'\\''c in
// this source, with one backslash in the typed line.
TEST(ConsoleShellWords, FoldersAndDropsAreTypedAsSingleQuotedWords)
{
    struct Case
    {
        WString folder;
        WString line;
    } cases[] = {
        {u"/usr/share", u"cd -- '/usr/share/'"},
        {u"/", u"cd -- '/'"},
        {u"/a b'c/", u"cd -- '/a b'\\''c/'"},
        {u"/$(touch x)/`id`", u"cd -- '/$(touch x)/`id`/'"},
        {u"/-rf", u"cd -- '/-rf/'"},
        {u"/a\nb", u""},
        {u"/a\rb", u""},
        {u"/caf\xDCE9", u""}, // a byte that is no UTF-8
        {u"/caf\u00E9", u"cd -- '/caf\u00E9/'"},
        {u"smb://host/share", u""},
        {u"ftp://host/dir", u""},
        {u"relative", u""},
        {u"", u""},
    };
    // An empty line means the folder is refused. A line break has to be refused even inside
    // quotes, because it is typed into a terminal and would act as Enter. A closing slash is added
    // just where it's missing, so "/" stays as it is.
    for (const Case& c : cases)
        EXPECT_EQ(WideToUtf8(BuildChangeDirectoryLine(c.folder)), WideToUtf8(c.line))
            << WideToUtf8(c.folder);

    const std::vector<WString> dropped = {u"/t/a b'c", u"/t/$(touch x)", u"/t/new\nline"};
    // A path with a line break is left out, and the others still arrive, joined by one space into
    // a single piece because they fit the limit.
    const std::vector<WString> pieces = BuildDroppedPathsText(dropped, 4096);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_EQ(WideToUtf8(pieces[0]), "'/t/a b'\\''c' '/t/$(touch x)'");

    // Many drops come in pieces that never split a word.
    std::vector<WString> many(1000, u"/tmp/some file");
    const std::vector<WString> parts = BuildDroppedPathsText(many, 200);
    WString joined;
    for (const WString& part : parts)
    {
        // The limit is 200 characters, and one more is allowed for the space that separates a
        // piece from its neighbour. Each quoted path is 16 characters long.
        EXPECT_LE(part.size(), 201u);
        joined += part;
    }
    WString expected;
    for (size_t i = 0; i < many.size(); ++i)
        expected += (i ? u" " : u"") + QuoteShellWord(many[i]);
    // The pieces are joined with nothing between them, so the separating spaces must be part of
    // the pieces. A lost or doubled space, or a path cut in two or left out, would show here.
    EXPECT_EQ(joined, expected);
}

TEST(ConsoleShellWords, FarTitlesNameTheirFolder)
{
    WString folder;
    EXPECT_TRUE(ParseFarTitle(u"{/usr/share} - Far", folder));
    EXPECT_EQ(folder, u"/usr/share");
    EXPECT_TRUE(ParseFarTitle(u"{/x} - FAR", folder));
    EXPECT_EQ(folder, u"/x");
    // The braces are required, and the ending must match as a whole, though in upper or lower case
    // alike: without them a folder in another program's title, or a name that merely begins with
    // "Far", would be taken for Far's.
    EXPECT_FALSE(ParseFarTitle(u"/usr/share - Far", folder));
    EXPECT_FALSE(ParseFarTitle(u"{/usr} - Farm", folder));
    EXPECT_FALSE(ParseFarTitle(u"} - Far", folder));
}

// The console and the main window as the folder logic sees them.
class FakeConsoleSide : public IConsoleFolderChannel, public IConsoleFolderFrame
{
public:
    bool RequestFolder(const WString& folder) override
    {
        // Requests succeed without changing anything else, so a test sees what was asked for and
        // nothing comes back as a published folder unless the test queues it.
        requests.push_back(folder);
        return true;
    }
    bool TakePublishedFolder(WString& folder) override
    {
        // An empty queue leaves `folder` untouched and returns false, which is what ends a series
        // of reads.
        if (published.empty())
            return false;
        folder = published.front();
        published.pop_front();
        return true;
    }
    bool TypeText(const WString& text) override
    {
        typed += text;
        return true;
    }
    // Enter goes into the same string as the text, so one comparison also proves that it came
    // after the command.
    void TypeEnter() override { typed += u"<enter>"; }
    WString GetConsoleTitle() override { return title; }

    bool RefusesAnnouncements() override { return refuse; }
    void AnnounceFolder(const WString& folder) override
    {
        // The folder is recorded before the hook runs, so a nested announcement would be counted
        // after this one. The hook is empty in most tests, and calling an empty std::function
        // throws, hence the check.
        announced.push_back(folder);
        if (onAnnounce)
            onAnnounce();
    }
    WString GetProjectDisplayName() override { return project; }
    bool HasDocument() override { return true; }
    WString GetDocumentTitle() override { return documentTitle; }
    void SetDocumentTitle(const WString& t) override { documentTitle = t; }
    void SetFarIcon(bool f) override { far = f; }

    std::vector<WString> requests;
    std::deque<WString> published;
    WString typed;
    WString title = u"Varkel hidden console";
    bool refuse = false;
    std::vector<WString> announced;
    std::function<void()> onAnnounce;
    WString project = u"/project/";
    WString documentTitle;
    bool far = false;
};

TEST(ConsoleFolders, PublishedFoldersAreTakenOnceAndAnnounced)
{
    TempTree tree;
    tree.Folder("sub");
    const WString sub = Utf8ToWide(tree.Path("sub"));
    FakeConsoleSide side;
    // The same object is passed as the channel and as the main window, so one place records
    // everything the logic does to either.
    ConsoleFolderLogic logic(side, side);

    // The second entry is the first with its slash, so it is no change, and the third doesn't
    // exist. All three reads still return true, because the result says that an entry was taken
    // and not that the folder changed.
    side.published = {sub, sub + u"/", u"/no/such/folder"};
    EXPECT_TRUE(logic.ReadPublishedFolder());
    EXPECT_TRUE(logic.ReadPublishedFolder());
    EXPECT_TRUE(logic.ReadPublishedFolder());
    EXPECT_FALSE(logic.ReadPublishedFolder());
    ASSERT_EQ(side.announced.size(), 1u);
    EXPECT_EQ(side.announced[0], sub + u"/");
    EXPECT_EQ(side.documentTitle, sub + u"/");
    EXPECT_EQ(logic.GetConsoleFolder(), sub + u"/");

    // The main window may refuse announcements.
    side.refuse = true;
    side.published = {Utf8ToWide(tree.Root())};
    // Refusing stops only the announcement. The logic still adopts the new folder, so the count
    // stays at 1 while the folder moves on.
    EXPECT_TRUE(logic.ReadPublishedFolder());
    EXPECT_EQ(side.announced.size(), 1u);
    EXPECT_EQ(logic.GetConsoleFolder(), WString(Utf8ToWide(tree.Root())) + u"/");
}

TEST(ConsoleFolders, RequestsTakeAFilesFolderAndQuietViewsDoNotAnnounce)
{
    TempTree tree;
    tree.File("f.txt", "x");
    FakeConsoleSide side;
    ConsoleFolderLogic logic(side, side);
    const WString root = Utf8ToWide(tree.Root());

    // A path to a file stands for the folder that holds it, written with a closing slash. The
    // later call without that slash is recognised as the same folder.
    logic.SetConsoleDirectory(Utf8ToWide(tree.Path("f.txt")));
    ASSERT_EQ(side.requests.size(), 1u);
    EXPECT_EQ(side.requests[0], root + u"/");
    EXPECT_EQ(side.announced.size(), 1u);
    // The same folder again asks nothing.
    logic.SetConsoleDirectory(root);
    EXPECT_EQ(side.requests.size(), 1u);

    logic.SetQuiet(true);
    // Quiet mode silences the announcement only; the request must still go out, or the console
    // would stay where it was.
    logic.SetConsoleDirectory(u"/");
    ASSERT_EQ(side.requests.size(), 2u);
    EXPECT_EQ(side.requests[1], u"/");
    EXPECT_EQ(side.announced.size(), 1u);
    EXPECT_TRUE(logic.IsAtRoot());
}

TEST(ConsoleFolders, AnAnnouncementDuringOneTakesTheProjectsFolder)
{
    FakeConsoleSide side;
    ConsoleFolderLogic logic(side, side);
    side.onAnnounce = [&]
    {
        side.onAnnounce = nullptr;
        logic.NotifyFolderChanged();
    };
    logic.SetFolderText(u"/a/");
    logic.NotifyFolderChanged();
    // The call made during the announcement isn't announced a second time, which would otherwise
    // risk an endless exchange with the main window. It sets the folder to the project's instead,
    // and the announcing state is over once the outer call returns.
    EXPECT_EQ(side.announced.size(), 1u);
    EXPECT_EQ(logic.GetConsoleFolder(), u"/project/");
    EXPECT_FALSE(logic.IsAnnouncing());
}

TEST(ConsoleFolders, ChangeDirectoryTypesOnlyRealLocalFolders)
{
    TempTree tree;
    tree.Folder("it's $(x)");
    tree.File("a.zip", "PK");
    FakeConsoleSide side;
    ConsoleFolderLogic logic(side, side);
    EXPECT_TRUE(logic.GoToFolder(Utf8ToWide(tree.Path("it's $(x)"))));
    // The expected text is built from the escaped name, which needs no folder of its own; the
    // folder on disk has the plain name.
    EXPECT_EQ(WideToUtf8(side.typed),
              "cd -- '" + tree.Path("it'\\''s $(x)") + "/'<enter>");
    EXPECT_EQ(side.announced.size(), 1u);
    // Cleared so that the check after the three refusals covers them alone. The first refused path
    // leads through a zip file, which the shell can't enter, and the other two are remote.
    side.typed.clear();
    EXPECT_FALSE(logic.GoToFolder(Utf8ToWide(tree.Path("a.zip")) + u"/dir"));
    EXPECT_FALSE(logic.GoToFolder(u"smb://host/share/"));
    EXPECT_FALSE(logic.GoToFolder(u"ftp://host/"));
    EXPECT_TRUE(side.typed.empty());
    EXPECT_EQ(side.announced.size(), 1u);
}

TEST(ConsoleFolders, FarsFolderBecomesTheConsoles)
{
    TempTree tree;
    FakeConsoleSide side;
    ConsoleFolderLogic logic(side, side);
    // Sets a starting folder that differs from the one in the title, without sending a request
    // itself. The count of 1 below therefore belongs to the title update.
    logic.SetFolderText(u"/");
    const WString root = Utf8ToWide(tree.Root());
    side.title = u"{" + root + u"} - Far";
    logic.UpdateTitleAndIcon();
    EXPECT_TRUE(side.far);
    ASSERT_EQ(side.requests.size(), 1u);
    EXPECT_EQ(side.requests[0], root + u"/");
    // A plug-in panel's folder is taken without a request.
    side.title = u"{plugin:/x} - Far";
    logic.UpdateTitleAndIcon();
    EXPECT_EQ(side.requests.size(), 1u);
    EXPECT_EQ(logic.GetConsoleFolder(), u"plugin:/x");
    EXPECT_EQ(side.documentTitle, u"plugin:/x");
    side.title = u"Varkel hidden console";
    logic.UpdateTitleAndIcon();
    EXPECT_FALSE(side.far);
}

TEST(ConsoleCursorKinds, IntervalsPerKindBlinkTimeAndCellSize)
{
    struct Case
    {
        // Kind 1 uses the blink time as it is; kinds 4 and 8 show that a blink time of 0 becomes
        // 500. Moving kinds divide it by their steps: kind 6 by height - 1 (900 / 15 = 60), kind 7
        // by width - 1 (700 / 7 = 100). Results below 50 are raised to 50, as for kind 3 with 100
        // / 8.
        int kind, blink, width, height, interval;
    } cases[] = {
        {0, 530, 8, 16, 0},    {2, 530, 8, 16, 0},    {5, 530, 8, 16, 0},
        {9, 530, 8, 16, 0},    {1, 530, 8, 16, 530},  {4, 0, 8, 16, 500},
        {8, 0, 8, 16, 500},    {3, 800, 8, 16, 100},  {10, 800, 8, 16, 100},
        {3, 100, 8, 16, 50},   {6, 900, 8, 16, 60},   {7, 700, 8, 16, 100},
        {11, 700, 8, 16, 50},  {11, 1400, 8, 16, 100},
        // Cells one pixel wide or high divide by 1.
        {6, 600, 8, 1, 600},   {7, 600, 1, 16, 600},  {3, 600, 1, 16, 600},
        {10, 600, 8, 1, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CursorTimerInterval(NormalizeCursorKind(c.kind), c.blink, c.width, c.height),
                  c.interval)
            << c.kind << " " << c.blink << " " << c.width << "x" << c.height;
    // Unknown kinds, negative ones included, become one that needs no timer guesswork, while 11 is
    // still accepted as it is.
    EXPECT_EQ(NormalizeCursorKind(42), kCursorNBBlock);
    EXPECT_EQ(NormalizeCursorKind(-1), kCursorNBBlock);
    EXPECT_EQ(NormalizeCursorKind(11), kCursorFadeBlock);
}

TEST(ConsoleCursorKinds, TicksBlinkPulseAndFade)
{
    CursorAnimation blink(kCursorBlock, 8, 16);
    std::string phases;
    // Tick runs in the loop's step, after the state is read, so the first entry is the state
    // before any tick. The loops below work the same way.
    for (int i = 0; i < 4; ++i, blink.Tick())
        phases += blink.Visible() ? '1' : '0';
    EXPECT_EQ(phases, "1010");

    CursorAnimation pulse(kCursorPulseRect, 8, 16); // half = 4
    std::vector<int> steps;
    for (int i = 0; i < 11; ++i, pulse.Tick())
        steps.push_back(pulse.Position());
    // The position turns at 4 and at 0 without staying there for a second tick, so a full cycle
    // takes 8 ticks.
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2}));

    CursorAnimation line(kCursorHLine, 8, 3); // rows 0..2
    steps.clear();
    for (int i = 0; i < 6; ++i, line.Tick())
        steps.push_back(line.Position());
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 1, 0, 1}));

    // A one-pixel cell has nowhere to move.
    CursorAnimation flat(kCursorHLine, 8, 1);
    for (int i = 0; i < 5; ++i)
        flat.Tick();
    EXPECT_EQ(flat.Position(), 0);

    CursorAnimation fade(kCursorFadeBlock, 8, 16);
    std::vector<int> alphas;
    for (int i = 0; i < 24; ++i, fade.Tick())
        alphas.push_back(fade.Alpha());
    // Alpha falls by 12 a tick: after 21 ticks it is 255 - 21 * 12 = 3. Another step down would
    // give -9, so the direction turns first and the next values are 15 and 27.
    EXPECT_EQ(alphas.front(), 255);
    EXPECT_EQ(alphas[1], 243);
    EXPECT_EQ(alphas[21], 3);
    EXPECT_EQ(alphas[22], 15);
    EXPECT_EQ(alphas[23], 27);
}

} // namespace
