// The caret and the selection without a window: navigation keys, mouse
// presses and drags (linear, margin, block), double click and the
// automatic-scroll steps, on the headless metrics (8 x 16 characters).
#include "viewers/textview/TextViewCore.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// Holds a text in memory and records each notification in order, so a test can check what was sent
// as well as the resulting state.
class InputView : public TextViewCore
{
public:
    // The fields below have their values before this body runs, so a notification or a size query
    // during the load finds them ready.
    explicit InputView(const std::string& bytes)
    {
        bool handled = false;
        Dispatch(WM_USER + 28, bytes.size(), LPARAM(bytes.data()), handled);
    }
    std::vector<UINT> notes;
    int height = 600;

protected:
    void Notify(UINT code) override { notes.push_back(code); }
    void GetClientSize(int& w, int& h) const override
    {
        w = 800;
        h = height;
    }
};

// Lines: "  indented" 0-9, "    " 12-15, "abc def_1 x" 18-28, "last" 31-34.
const std::string kText = "  indented\r\n    \r\nabc def_1 x\r\nlast";

// Left and Right treat CR LF as one step: 12 goes to 10 and 10 to 12. Ctrl+Right stops at the end
// of a word (18 to 21), Ctrl+Left at its start (25 to 22), or at the end of the line before when
// it starts from column 0. Home at a line start jumps behind the leading blanks, which on the line
// of four spaces is its end, 16.
TEST(TextViewKeys, MovementTable)
{
    struct Case
    {
        const char* what;
        uint64_t from;
        // Pressed in turn with the same modifiers. Down twice from offset 3 goes by column 3 of
        // each line: 12 + 3, then 18 + 3.
        std::vector<WORD> keys;
        bool ctrl;
        bool shift;
        uint64_t caret;
        // Without Shift the anchor moves along with the caret; with Shift it stays at the starting
        // offset.
        uint64_t anchor;
    } const cases[] = {
        {"Left at 0", 0, {VK_LEFT}, false, false, 0, 0},
        {"Right at the end", 35, {VK_RIGHT}, false, false, 35, 35},
        {"Home twice, indented", 5, {VK_HOME, VK_HOME}, false, false, 2, 2},
        {"Home on a line of spaces", 12, {VK_HOME}, false, false, 16, 16},
        {"Left wraps to the line end", 12, {VK_LEFT}, false, false, 10, 10},
        {"Right wraps past CR LF", 10, {VK_RIGHT}, false, false, 12, 12},
        {"word right", 18, {VK_RIGHT}, true, false, 21, 21},
        {"word left over a word", 25, {VK_LEFT}, true, false, 22, 22},
        {"word left at a line start", 18, {VK_LEFT}, true, false, 16, 16},
        {"Down keeps the column", 3, {VK_DOWN}, false, false, 15, 15},
        {"Down then Down comes back to x", 3, {VK_DOWN, VK_DOWN}, false, false, 21, 21},
        {"Up on line 0 goes home", 5, {VK_UP}, false, false, 0, 0},
        {"Down on the last line goes to its end", 32, {VK_DOWN}, false, false, 35, 35},
        {"Ctrl+End", 3, {VK_END}, true, false, 35, 35},
        {"Ctrl+Home", 30, {VK_HOME}, true, false, 0, 0},
        {"End", 19, {VK_END}, false, false, 29, 29},
        {"Shift+Right extends", 0, {VK_RIGHT, VK_RIGHT}, false, true, 2, 0},
        {"Shift+End extends", 18, {VK_END}, false, true, 29, 18},
        {"Page Down on the last line", 31, {VK_NEXT}, false, false, 35, 35},
    };
    for (const Case& c : cases)
    {
        // A new view for each case, so its notes come from these keys alone. Setting the caret by
        // code must send nothing, or the count below would be too high.
        InputView view(kText);
        view.SetCaretOffset(c.from);
        for (WORD key : c.keys)
            EXPECT_TRUE(view.KeyDown(key, c.ctrl, c.shift)) << c.what;
        EXPECT_EQ(view.GetCaretOffset(), c.caret) << c.what;
        EXPECT_EQ(view.GetSelectionEnd(), c.caret) << c.what;
        EXPECT_EQ(view.GetSelectionAnchor(), c.anchor) << c.what;
        // One note for each key, even where the caret cannot move, as with Left at 0.
        EXPECT_EQ(view.notes, std::vector<UINT>(c.keys.size(), TVN_SELCHANGE)) << c.what;
    }
    InputView view(kText);
    // A key the view does not use is reported as not handled, and nothing is sent.
    EXPECT_FALSE(view.KeyDown('Q', false, false));
    EXPECT_TRUE(view.notes.empty());
}

TEST(TextViewKeys, CtrlUpDownScrollAndKeepTheCaret)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "row\n";
    InputView view(text);
    view.Relayout();
    view.SetCaretOffset(4 * 50);
    view.ScrollTo(0, 40);
    EXPECT_TRUE(view.KeyDown(VK_DOWN, true, false));
    EXPECT_EQ(view.GetFirstVisibleLine(), 41u);
    EXPECT_EQ(view.GetCaretLine(), 50u);
    EXPECT_TRUE(view.KeyDown(VK_UP, true, false));
    EXPECT_EQ(view.GetFirstVisibleLine(), 40u);
    EXPECT_EQ(view.GetCaretOffset(), 200u);
    // Page Down moves by the visible lines and brings the caret into view.
    view.SetCaretOffset(0);
    view.KeyDown(VK_NEXT, false, false);
    EXPECT_EQ(view.GetCaretLine(), uint64_t(view.GetVisibleLines()));
    EXPECT_EQ(view.GetFirstVisibleLine(), 1u);
}

TEST(TextViewKeys, ClustersAreOneStop)
{
    std::vector<uint8_t> classes;
    const WString text = u"e\u0301\u0302x \t_\U0001F600";
    DefaultCharClasses(text, classes);
    // One entry for each UTF-16 unit. The accents and the second half of the surrogate pair get 0,
    // so the caret cannot stop inside a character. The underscore counts as part of a word, the
    // emoji does not.
    const std::vector<uint8_t> expected = {kCharStop | kCharWord,
                                           kCharWord & 0,
                                           0,
                                           kCharStop | kCharWord,
                                           kCharStop | kCharWhite,
                                           kCharStop | kCharWhite,
                                           kCharStop | kCharWord,
                                           kCharStop,
                                           0};
    EXPECT_EQ(classes, expected);
}

TEST(TextViewMouse, ClickShiftClickAndDoubleClick)
{
    InputView view(kText);
    const int margin = view.GetMarginWidth();
    // Line 2, between "a" and "b" (trailing half of "a").
    view.MouseDown(margin + 8 + 5, 2 * 16 + 3, false, false);
    view.MouseUp();
    // The click was 13 pixels into the text, which is pixel 5 of the 8 in column 1. That is past
    // the middle, so the caret goes behind this character: 18 + 2 = 20.
    EXPECT_EQ(view.GetCaretOffset(), 20u);
    EXPECT_EQ(view.GetSelectionAnchor(), 20u);
    // The third argument is Shift: the anchor stays at 20 and the end moves. Pixel 49 is one pixel
    // into column 6, the near half, so the end is 18 + 6 = 24.
    view.MouseDown(margin + 6 * 8 + 1, 2 * 16 + 3, true, false);
    view.MouseUp();
    EXPECT_EQ(view.GetSelectionAnchor(), 20u);
    EXPECT_EQ(view.GetSelectionEnd(), 24u);
    // Below the last line: the last line; past its end: its end.
    view.MouseDown(margin + 700, 500, false, false);
    view.MouseUp();
    EXPECT_EQ(view.GetCaretOffset(), 35u);

    // A character that belongs to no word is selected alone: column 1 in the line of spaces gives
    // 13 to 14.
    struct Case
    {
        int column;
        int line;
        uint64_t anchor, end;
    } const words[] = {
        {5, 2, 22, 27},  // "def_1"
        {1, 2, 18, 21},  // "abc"
        {10, 2, 28, 29}, // "x" at the line end
        {1, 1, 13, 14},  // a line of spaces
    };
    for (const Case& c : words)
    {
        view.MouseDown(margin + c.column * 8 + 2, c.line * 16 + 3, false, false);
        view.MouseUp();
        // The double click gets just an x position; its line is the one of the press before it, so
        // the press has to come first.
        view.DoubleClick(margin + c.column * 8 + 2);
        EXPECT_EQ(view.GetSelectionAnchor(), c.anchor) << c.column;
        EXPECT_EQ(view.GetSelectionEnd(), c.end) << c.column;
        EXPECT_EQ(view.GetCaretOffset(), c.end) << c.column;
    }
    // A double click in the margin does nothing more than its press.
    view.MouseDown(2, 3, false, false);
    view.MouseUp();
    view.DoubleClick(2);
    EXPECT_EQ(view.GetSelectionAnchor(), 0u);
    EXPECT_EQ(view.GetSelectionEnd(), 12u);
}

TEST(TextViewMouse, MarginDragUpwardAndBlockDrag)
{
    InputView view(kText);
    view.MouseDown(2, 2 * 16 + 3, false, false); // margin, line 2
    // Mode 2 is a drag by whole lines from the margin, 1 a drag in the text, 0 none.
    EXPECT_EQ(view.GetMouseMode(), 2u);
    EXPECT_EQ(view.GetSelectionAnchor(), 18u);
    EXPECT_EQ(view.GetSelectionEnd(), 31u);
    view.MouseMove(2, 3); // up to line 0
    EXPECT_EQ(view.GetSelectionAnchor(), 31u);
    EXPECT_EQ(view.GetSelectionEnd(), 0u);
    view.MouseMove(2, 3 * 16 + 3); // down to line 3
    // Back below the pressed line, the anchor returns to its start. The last line has no line end,
    // so the selection stops at 35.
    EXPECT_EQ(view.GetSelectionAnchor(), 18u);
    EXPECT_EQ(view.GetSelectionEnd(), 35u);
    view.MouseMove(view.GetMarginWidth() + 1, 3 * 16 + 3); // out of the margin
    EXPECT_EQ(view.GetMouseMode(), 1u);
    view.MouseUp();
    EXPECT_EQ(view.GetMouseMode(), 0u);

    const int margin = view.GetMarginWidth();
    // The fourth argument asks for a block selection, which is reported as kind 3; the next press
    // without it goes back to kind 1.
    view.MouseDown(margin + 1 * 8 + 1, 0 * 16 + 3, false, true);
    EXPECT_EQ(view.GetSelectionKind(), 3u);
    view.MouseMove(margin + 3 * 8 + 1, 2 * 16 + 3);
    EXPECT_EQ(view.GetSelectionKind(), 3u);
    // The linear range stays what copy and typing act on.
    EXPECT_EQ(view.GetSelectionAnchor(), 1u);
    EXPECT_EQ(view.GetSelectionEnd(), 21u);
    view.MouseUp();
    view.MouseDown(margin + 1, 3, false, false);
    EXPECT_EQ(view.GetSelectionKind(), 1u);
}

// Near the edge the view moves one line on every fifth tick: distance 3 scrolls at tick 5,
// distance 2 does not at tick 1. From 4 to 16 pixels it moves one line a tick, from 17 to 48 two,
// from 49 five. Negative distances scroll up by the same steps.
TEST(TextViewMouse, AutomaticScrollSteps)
{
    struct Case
    {
        int d;
        uint32_t tick;
        int step;
    } const cases[] = {
        {0, 0, 0},  {1, 0, 1},  {3, 5, 1},  {2, 1, 0},   {4, 1, 1},  {16, 1, 1},   {17, 1, 2},
        {48, 1, 2}, {49, 1, 5}, {60, 3, 5}, {-2, 0, -1}, {-2, 4, 0}, {-20, 1, -2}, {-100, 1, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoScrollStep(c.d, c.tick), c.step) << c.d << " " << c.tick;

    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "row\n";
    InputView view(text);
    view.height = 160; // ten lines
    view.Relayout();
    const int margin = view.GetMarginWidth();
    view.MouseDown(margin + 4, 20, false, false);
    // The text area ends at pixel 159, so 161 is a distance of 2.
    view.MouseMove(margin + 4, 160 + 1); // 2 pixels below the text
    EXPECT_TRUE(view.IsPointerOutsideText());
    std::vector<uint64_t> firsts;
    for (int tick = 0; tick < 10; ++tick)
    {
        view.AutoScrollTick();
        firsts.push_back(view.GetFirstVisibleLine());
    }
    // Distance 2 scrolls at ticks 0 and 5 and rests on the ticks between.
    EXPECT_EQ(firsts, (std::vector<uint64_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    view.MouseMove(margin + 4, 160 + 59); // 60 pixels below
    view.AutoScrollTick();
    // Distance 60 moves five lines at once: 2 + 5 = 7, then 12.
    EXPECT_EQ(view.GetFirstVisibleLine(), 7u);
    view.AutoScrollTick();
    EXPECT_EQ(view.GetFirstVisibleLine(), 12u);
    // The selection follows the pointer's line.
    EXPECT_EQ(view.GetCaretLine(), 21u);
    view.MouseMove(margin + 4, 40);
    EXPECT_FALSE(view.IsPointerOutsideText());
    view.MouseUp();
}

} // namespace

namespace
{

// Replaces the system clipboard by a member, so the tests neither depend on the desktop nor change
// it, and can set what a paste will find.
class EditView : public InputView
{
public:
    using InputView::InputView;
    WString clipboard;
    // False stands for a clipboard that holds something other than text.
    bool hasText = true;
    // Reads the document from its start in pieces of 4096 units until the reader returns 0, so it
    // checks the stored text and not what is on screen.
    WString Text()
    {
        TextReader reader = GetDocument().MakeReader(0);
        WString text;
        WChar buffer[4096];
        for (size_t n; (n = reader.Read(buffer, 4096)) > 0;)
            text.append(buffer, n);
        return text;
    }
    // Sends one UTF-16 unit at a time, the way keystrokes arrive; the false means that Shift is
    // not held.
    void Type(const WString& text)
    {
        for (WChar c : text)
            TypeChar(c, false);
    }

protected:
    bool SetClipboardText(const WString& text) override
    {
        clipboard = text;
        return true;
    }
    bool GetClipboardText(WString& text) override
    {
        // The text is handed out even when the answer is false, so Paste has to go by the result
        // and not by what it finds in the string.
        text = clipboard;
        return hasText;
    }
};

// Little-endian bytes behind their byte-order mark, which lets the view recognise the format and
// take accents that a single-byte page may lack.
std::string Utf16(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text)
    {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}

TEST(TextViewEdit, TypingTable)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        // 0 is read-only, 1 insert, 2 overwrite.
        uint32_t mode;
        uint64_t caret;
        // Start of the selection. It must not lie behind the caret, because the selection is made
        // with Shift+Right from here.
        uint64_t anchor;
        WString typed;
        WString expected;
        uint64_t caretAfter;
    } const cases[] = {
        {"Enter in LF lines gives CR LF", "ab\ncd\n", 1, 1, 1, u"\r", u"a\r\nb\ncd\n", 3},
        {"Ctrl+Enter gives LF", "ab\ncd\n", 1, 1, 1, u"\n", u"a\nb\ncd\n", 2},
        {"insert", "ab\n", 1, 1, 1, u"xy", u"axyb\n", 3},
        {"over a selection", "abcd\n", 1, 3, 1, u"Z", u"aZd\n", 2},
        {"overwrite", "abcd\n", 2, 1, 1, u"XY", u"aXYd\n", 3},
        {"overwrite at the line end inserts", "ab\ncd", 2, 2, 2, u"X", u"abX\ncd", 3},
        {"overwrite a cluster", Utf16(u"xe\u0301\u0302y"), 2, 1, 1, u"E", u"xEy", 2},
        {"control characters are ignored", "ab", 1, 1, 1, WString(u"\x01\x0B\x1F"), u"ab", 1},
        {"read-only", "ab", 0, 1, 1, u"zz", u"ab", 1},
    };
    for (const Case& c : cases)
    {
        EditView view(c.bytes);
        bool handled = false;
        view.Dispatch(WM_USER + 25, c.mode, 0, handled);
        // Starts at the anchor and extends to the right; for "over a selection" two steps from 1
        // reach 3.
        view.SetCaretOffset(c.anchor);
        if (c.caret != c.anchor)
            for (uint64_t i = c.anchor; i < c.caret; ++i)
                view.KeyDown(VK_RIGHT, false, true);
        // The Shift+Right steps sent notes of their own, which must not count for the typing.
        view.notes.clear();
        view.Type(c.typed);
        EXPECT_EQ(view.Text(), c.expected) << c.what;
        EXPECT_EQ(view.GetCaretOffset(), c.caretAfter) << c.what;
        const bool changed = c.expected != view.Text() || WString(c.expected) != WString();
        // A caret that ends where it began is taken as a sign that nothing was edited. A new row
        // that does edit must therefore leave the caret at another offset, as "over a selection"
        // does with 3 to 2.
        if (c.mode == 0 || c.caretAfter == c.caret)
            EXPECT_TRUE(view.notes.empty()) << c.what;
        else
            EXPECT_EQ(view.notes.back(), TVN_CHANGE) << c.what << changed;
    }
}

TEST(TextViewEdit, UndoRedoKeysAndSteps)
{
    EditView view("one two\nthree\n");
    view.SetCaretOffset(4);
    // Selects "tw", which the X then replaces.
    view.KeyDown(VK_RIGHT, false, true);
    view.KeyDown(VK_RIGHT, false, true);
    view.Type(u"X");
    view.Type(u"yz");
    EXPECT_EQ(view.Text(), u"one Xyzo\nthree\n");
    // Typing over the selection and the typing after it: one step.
    EXPECT_TRUE(view.EditKeyDown('Z', true, false));
    EXPECT_EQ(view.Text(), u"one two\nthree\n");
    // Undo brings back the selection as well as the text it covered.
    EXPECT_EQ(view.GetSelectionAnchor(), 4u);
    EXPECT_EQ(view.GetSelectionEnd(), 6u);
    view.notes.clear();
    view.EditKeyDown(VK_F1 + 9, true, false); // Ctrl+F10 redoes
    EXPECT_EQ(view.Text(), u"one Xyzo\nthree\n");
    EXPECT_EQ(view.notes, std::vector<UINT>{TVN_CHANGE});
    view.EditKeyDown(VK_F1 + 10, true, false); // Ctrl+F11 undoes
    EXPECT_EQ(view.Text(), u"one two\nthree\n");
    view.EditKeyDown('Y', true, false);
    EXPECT_EQ(view.Text(), u"one Xyzo\nthree\n");
    // The line index follows undo and redo.
    EXPECT_EQ(view.LineCount(), 3u);
    view.SetCaretOffset(7);
    view.Type(u"\r");
    EXPECT_EQ(view.LineCount(), 4u);
    view.EditKeyDown('Z', true, false);
    EXPECT_EQ(view.LineCount(), 3u);
    // The Enter was undone above, so this takes back the typing, the first step there is. The next
    // call finds nothing and returns 0.
    EXPECT_EQ(view.UndoRedo(false), 1);
    EXPECT_EQ(view.UndoRedo(false), 0); // nothing left
    // Without Ctrl, Z and Y do nothing.
    view.notes.clear();
    // The key counts as handled although it does nothing.
    EXPECT_TRUE(view.EditKeyDown('Y', false, false));
    EXPECT_TRUE(view.notes.empty());
}

TEST(TextViewEdit, DeleteBackspaceAndInsertKey)
{
    EditView view("ab\r\ncd");
    view.SetCaretOffset(2);
    view.EditKeyDown(VK_DELETE, false, false); // the whole CR LF
    EXPECT_EQ(view.Text(), u"abcd");
    view.EditKeyDown(VK_BACK, false, false);
    // The caret stood at 2, so Backspace removes the "b".
    EXPECT_EQ(view.Text(), u"acd");
    EXPECT_EQ(view.GetCaretOffset(), 1u);
    // Delete at the end and Backspace at the start change nothing and say so.
    view.SetCaretOffset(3);
    view.notes.clear();
    view.EditKeyDown(VK_DELETE, false, false);
    view.SetCaretOffset(0);
    view.EditKeyDown(VK_BACK, false, false);
    EXPECT_EQ(view.Text(), u"acd");
    EXPECT_TRUE(view.notes.empty());
    view.EditKeyDown(VK_INSERT, false, false);
    EXPECT_EQ(view.GetEditMode(), 2u);
    // Switching the mode sends its own note and no change of the text.
    EXPECT_EQ(view.notes, std::vector<UINT>{TVN_MODECHANGE});
    view.EditKeyDown(VK_INSERT, false, false);
    EXPECT_EQ(view.GetEditMode(), 1u);
    // Read-only: every editing key does nothing; Insert does not toggle.
    bool handled = false;
    view.Dispatch(WM_USER + 25, 0, 0, handled);
    view.notes.clear();
    // The four values of mods cover Ctrl in bit 0 and Shift in bit 1, so each key is tried with
    // every mix of the two.
    for (WORD key : {VK_BACK, VK_DELETE, VK_INSERT, WORD('Y'), WORD('Z')})
        for (int mods = 0; mods < 4; ++mods)
            view.EditKeyDown(key, mods & 1, mods & 2);
    EXPECT_EQ(view.Text(), u"acd");
    EXPECT_EQ(view.GetEditMode(), 0u);
    EXPECT_TRUE(view.notes.empty());
    EXPECT_EQ(view.Dispatch(WM_CLEAR, 0, 0, handled), 0);
}

TEST(TextViewClipboard, CopyCutPaste)
{
    EditView view("alpha beta\r\ngamma");
    // Empty selection: the word at the caret from its start.
    view.SetCaretOffset(8);
    EXPECT_EQ(view.Copy(), 4);
    EXPECT_EQ(view.clipboard, u"beta");
    // Cut does not fall back to the word as Copy does: with nothing selected it returns 0 and
    // leaves the text alone.
    EXPECT_EQ(view.Cut(), 0);
    EXPECT_EQ(view.Text(), u"alpha beta\r\ngamma");
    // A copied CR LF comes back as CR LF.
    view.SetCaretOffset(9);
    // Three steps cover four characters, since CR LF is passed in one.
    for (int i = 0; i < 3; ++i)
        view.KeyDown(VK_RIGHT, false, true);
    EXPECT_EQ(view.Copy(), 4);
    EXPECT_EQ(view.clipboard, u"a\r\ng");
    // The end of the text: 10 + 2 + 5 characters.
    view.SetCaretOffset(17);
    EXPECT_EQ(view.Paste(), 4);
    EXPECT_EQ(view.Text(), u"alpha beta\r\ngammaa\r\ng");
    // One character pasted into a selection: one undo step.
    view.SetCaretOffset(0);
    for (int i = 0; i < 5; ++i)
        view.KeyDown(VK_RIGHT, false, true);
    // The explicit length keeps the zero inside the string. Paste stops there, so one character
    // arrives and "tail" does not.
    view.clipboard = WString(u"Q\0tail", 6);
    EXPECT_EQ(view.Paste(), 1);
    EXPECT_EQ(view.Text(), u"Q beta\r\ngammaa\r\ng");
    view.UndoRedo(false);
    EXPECT_EQ(view.Text(), u"alpha beta\r\ngammaa\r\ng");
    // Empty and non-text clipboards paste nothing.
    view.clipboard.clear();
    EXPECT_EQ(view.Paste(), 0);
    view.clipboard = u"x";
    view.hasText = false;
    EXPECT_EQ(view.Paste(), 0);
    view.hasText = true;
    // Lone surrogates are pasted as they are.
    view.clipboard = WString(1, WChar(0xD800)) + u"z";
    EXPECT_EQ(view.Paste(), 2);
    // Takes the pasted surrogate out again, as the checks below expect the earlier text.
    view.UndoRedo(false);
    // Cut in read-only mode changes neither the text nor the clipboard.
    bool handled = false;
    view.Dispatch(WM_USER + 25, 0, 0, handled);
    view.SelectAll();
    view.clipboard = u"kept";
    EXPECT_EQ(view.Cut(), 0);
    EXPECT_EQ(view.clipboard, u"kept");
    EXPECT_EQ(view.Text(), u"alpha beta\r\ngammaa\r\ng");
    view.Dispatch(WM_USER + 25, 1, 0, handled);
    view.SelectAll();
    // The 17 characters of the original and the 4 pasted ones.
    EXPECT_EQ(view.Cut(), 21);
    EXPECT_EQ(view.Text(), u"");
}

// Mixes keys, typing, mouse and clipboard without knowing the right text after each step. It
// checks two rules instead: the caret and both ends of the selection stay within the document, and
// undoing everything gives back the first text.
TEST(TextViewEdit, RandomSeriesKeepsTheCaretInsideAndUndoesToTheOriginal)
{
    const std::string original = "first line\r\n  second\tline\r\n\r\nthird\nlast";
    EditView view(original);
    uint32_t seed = 12345;
    // A fixed seed yields the same numbers on each run. The upper bits are used because the low
    // bits of such a generator repeat after a few steps.
    auto next = [&](uint32_t n)
    {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    const WORD moves[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT};
    const WORD edits[] = {VK_BACK, VK_DELETE, VK_INSERT, WORD('Z'), WORD('Y')};
    for (int step = 0; step < 2000; ++step)
    {
        switch (next(6))
        {
        case 0:
            view.KeyDown(moves[next(8)], next(2), next(2));
            break;
        case 1:
            // The second draw happens only if the first gave 1, so Shift is held about one time in
            // four.
            view.EditKeyDown(edits[next(5)], next(2), next(2) && next(2));
            break;
        case 2:
            view.TypeChar(WChar(u"ab \r\n\te\u0301"[next(7)]), false);
            break;
        case 3:
            // y runs from -20 to 179, so presses and drags above the text occur too.
            view.MouseDown(int(next(200)), int(next(200)) - 20, next(2), next(4) == 0);
            view.MouseMove(int(next(200)), int(next(200)) - 20);
            view.MouseUp();
            break;
        case 4:
            view.DoubleClick(200);
            break;
        default:
            view.Copy();
            view.Paste();
            break;
        }
        // Read again after each step, since the edits change the length.
        const uint64_t end = view.GetDocument().CharCount();
        ASSERT_LE(view.GetCaretOffset(), end) << step;
        ASSERT_LE(view.GetSelectionAnchor(), end) << step;
        ASSERT_LE(view.GetSelectionEnd(), end) << step;
    }
    // The undo below needs an editable document. The bool created for the call lives until the end
    // of the full expression, so the reference to it stays valid.
    if (view.GetEditMode() == 0)
        view.Dispatch(WM_USER + 25, 1, 0, *std::make_unique<bool>().get());
    // Runs until undo has nothing left, so the history must reach back over the whole series to
    // the first edit.
    while (view.UndoRedo(false) == 1)
    {
    }
    const WString expected(original.begin(), original.end());
    EXPECT_EQ(view.Text(), expected);
}

} // namespace

namespace
{

// Fixes the settings these tests do not vary. Case is ignored with them, as the replace-all below
// shows by also changing an "A".
FindReplaceRequest Request(const char16_t* find, const char16_t* replace, bool up = false,
                           int64_t start = -1)
{
    return FindReplaceRequest(find, replace, false, false, up, false, FIND_PLAIN_TEXT, true, start);
}

TEST(TextViewCommands, FindReplaceAndTerms)
{
    EditView view("xx ab abc ab\r\nab\r\n");
    bool handled = false;
    FindReplaceRequest find = Request(u"ab", u"");
    uint64_t length = 0;
    view.notes.clear();
    EXPECT_EQ(view.Find(find, &length), 1);
    EXPECT_EQ(length, 2u);
    // The match is selected forward with the caret behind it: 3 to 5 in "xx ab".
    EXPECT_EQ(view.GetSelectionAnchor(), 3u);
    EXPECT_EQ(view.GetCaretOffset(), 5u);
    EXPECT_TRUE(view.notes.empty()); // find sends nothing
    // An empty find text: 0, nothing read.
    FindReplaceRequest empty = Request(u"", u"");
    EXPECT_EQ(view.Dispatch(WM_USER + 41, 0, LPARAM(&empty), handled), 0);
    // Replace next with the match selected replaces that match.
    FindReplaceRequest replace = Request(u"ab", u"AB");
    // The match that Find selected above is the one replaced; without that selection the call
    // would have to look for a match first.
    EXPECT_EQ(view.Dispatch(WM_USER + 53, 0, LPARAM(&replace), handled), 1);
    EXPECT_EQ(view.Text(), u"xx AB abc ab\r\nab\r\n");
    EXPECT_EQ(view.notes, (std::vector<UINT>{TVN_SELCHANGE, TVN_CHANGE}));
    // Replace all of "a" by "aa" ends.
    view.SetCaretOffset(0);
    FindReplaceRequest all = Request(u"a", u"aa");
    // The search must go on behind the text just inserted. If it looked at the new "aa" again, it
    // would match forever.
    EXPECT_EQ(view.Dispatch(WM_USER + 57, 0, LPARAM(&all), handled), 1);
    EXPECT_EQ(view.Text(), u"xx aaB aabc aab\r\naab\r\n"); // case ignored
    // Read-only refuses.
    view.Dispatch(WM_USER + 25, 0, 0, handled);
    FindReplaceRequest refused = Request(u"x", u"y");
    EXPECT_EQ(view.Dispatch(WM_USER + 57, 0, LPARAM(&refused), handled), 0);

    // Terms "ab" and "abc" at one place: next takes "ab", previous "abc".
    EditView terms("-- abc --");
    terms.SetHighlightTerms({u"ab", u"abc"});
    EXPECT_EQ(terms.Dispatch(WM_USER + 39, 0, 0, handled), 1);
    EXPECT_EQ(terms.GetSelectionAnchor(), 3u);
    EXPECT_EQ(terms.GetSelectionEnd(), 5u);
    terms.SetCaretOffset(9);
    EXPECT_EQ(terms.Dispatch(WM_USER + 40, 0, 0, handled), 1);
    // A match found backwards is selected from its end to its start, so the caret stands at 3, in
    // front of it.
    EXPECT_EQ(terms.GetSelectionAnchor(), 6u);
    EXPECT_EQ(terms.GetSelectionEnd(), 3u);
}

TEST(TextViewCommands, CaseIndentAndInsertAtStart)
{
    EditView view("one\r\n    two\r\nthree\r\nfour\r\n");
    bool handled = false;
    // A margin drag over line 0 ends at line 1's start: both are indented.
    view.MouseDown(2, 3, false, false);
    view.MouseUp();
    EXPECT_EQ(view.Dispatch(WM_USER + 60, 0, 0, handled), 1);
    EXPECT_EQ(view.Text(), u"\tone\r\n\t    two\r\nthree\r\nfour\r\n");
    EXPECT_EQ(view.Dispatch(WM_USER + 61, 0, 0, handled), 1);
    EXPECT_EQ(view.Dispatch(WM_USER + 61, 0, 0, handled), 1);
    // Unindent never removes spaces.
    EXPECT_EQ(view.Text(), u"one\r\n    two\r\nthree\r\nfour\r\n");
    // Tab over a selection indents; Shift+Tab unindents.
    view.SetCaretOffset(14);
    // Offset 14 is the start of "three" (5 + 9), and Shift+Down reaches the start of "four". As
    // with the margin drag, the line the selection ends on is indented too.
    view.KeyDown(VK_DOWN, false, true);
    view.TypeChar(u'\t', false);
    EXPECT_EQ(view.Text(), u"one\r\n    two\r\n\tthree\r\n\tfour\r\n");
    view.TypeChar(u'\t', true);
    EXPECT_EQ(view.Text(), u"one\r\n    two\r\nthree\r\nfour\r\n");
    // Case of the selection; selection stays.
    view.SetCaretOffset(0);
    view.KeyDown(VK_END, false, true);
    EXPECT_EQ(view.Dispatch(WM_USER + 58, 0, 0, handled), 1);
    EXPECT_EQ(view.Text(), u"ONE\r\n    two\r\nthree\r\nfour\r\n");
    EXPECT_EQ(view.GetSelectionEnd(), 3u);
    EXPECT_EQ(view.Dispatch(WM_USER + 59, 0, 0, handled), 1);
    EXPECT_EQ(view.Text(), u"one\r\n    two\r\nthree\r\nfour\r\n");
    const WString head = u"# ";
    EXPECT_EQ(view.Dispatch(WM_USER + 47, 0, LPARAM(&head), handled), 1);
    EXPECT_EQ(view.Text(), u"# one\r\n    two\r\nthree\r\nfour\r\n");
    // Read-only: insert at the start and case do nothing.
    view.Dispatch(WM_USER + 25, 0, 0, handled);
    // In read-only mode this message still returns 1 though the text stays as it is, while the
    // case and indent messages return 0.
    EXPECT_EQ(view.Dispatch(WM_USER + 47, 0, LPARAM(&head), handled), 1);
    view.SelectAll();
    EXPECT_EQ(view.Dispatch(WM_USER + 58, 0, 0, handled), 0);
    EXPECT_EQ(view.Dispatch(WM_USER + 60, 0, 0, handled), 0);
    EXPECT_EQ(view.Text(), u"# one\r\n    two\r\nthree\r\nfour\r\n");
}

} // namespace

namespace
{

TEST(TextViewClipboard, FiftyMegabytePasteIsOneUndoStep)
{
    EditView view("head\r\ntail\r\n");
    WString big;
    big.reserve(50u << 20);
    // Half of 50 Mi units at two bytes each makes 50 MB. The line is 32 units long with its CR LF,
    // so 819200 lines reach the limit exactly, and size / 32 below is the number of lines added.
    while (big.size() < (50u << 20) / 2)
        big += u"0123456789 pasted line of text\r\n";
    view.clipboard = big;
    view.SetCaretOffset(6);
    EXPECT_EQ(view.Paste(), LRESULT(big.size()));
    EXPECT_EQ(view.GetCaretOffset(), 6 + big.size());
    EXPECT_EQ(view.LineCount(), 3 + big.size() / 32);
    // One call must take back the whole paste, however many pieces it was stored in.
    EXPECT_EQ(view.UndoRedo(false), 1);
    EXPECT_EQ(view.LineCount(), 3u);
    EXPECT_TRUE(view.Text() == u"head\r\ntail\r\n"); // not printed: 50 MB
}

// A long paste is inserted in pieces, each new insert buffer starting an
// undo event of its own further on. Undoing it must leave the caret where
// the paste began with nothing selected: a selection reaching over the
// pieces' old places would be text of the document, which the next paste
// would replace.
TEST(TextViewClipboard, LongPasteAgainAfterUndoArrivesWhole)
{
    const WString original = u"head\r\ntail\r\n";
    EditView view("head\r\ntail\r\n");
    WString big;
    while (big.size() < 300000)
        big += u"0123456789 pasted line of text\r\n";
    view.clipboard = big;
    // Set once, before the rounds: the later pastes go where undo has put the caret, so a wrong
    // place shows in the next round.
    view.SetCaretOffset(6);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        EXPECT_EQ(view.Paste(), LRESULT(big.size()));
        const WString text = view.Text();
        // Stops here on a wrong length, before the comparison that starts at offset 6.
        ASSERT_EQ(text.size(), original.size() + big.size());
        // Compared inside EXPECT_TRUE so that a failure does not print 300000 characters.
        EXPECT_TRUE(text.compare(6, big.size(), big) == 0);
        EXPECT_EQ(view.LineCount(), 3 + big.size() / 32);
        EXPECT_EQ(view.UndoRedo(false), 1);
        EXPECT_TRUE(view.Text() == original);
        EXPECT_EQ(view.LineCount(), 3u);
        EXPECT_EQ(view.GetCaretOffset(), 6u);
        // Equal ends mean that nothing is selected, so the next paste inserts and does not
        // replace.
        EXPECT_EQ(view.GetSelectionAnchor(), view.GetSelectionEnd());
    }
    // Redone, the whole paste is back.
    EXPECT_EQ(view.UndoRedo(true), 1);
    EXPECT_EQ(view.Text().size(), original.size() + big.size());
}

} // namespace
