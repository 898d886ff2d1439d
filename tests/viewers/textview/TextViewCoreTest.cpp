// The text control without a window: colours, line attributes, control
// labels, margin and word rules, the layout cache's choice, the marks, the
// scroll arithmetic and the message table.
#include "viewers/textview/TextViewCore.h"

#include "base/ErrorPrompt.h"
#include "tests/viewers/textview/TextFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace
{
// Widens byte by byte, which is right for the ASCII texts used here but not for UTF-8.
WString Wide(const std::string& s)
{
    return WString(s.begin(), s.end());
}

TEST(TextViewColors, SystemAndAveragedValues)
{
    TextViewPalette palette;
    // The two system colours differ in each channel, so a swap or a wrong weight shows. One
    // average gives (200 + 0) / 2, (100 + 0) / 2, (50 + 250) / 2 = 100, 50, 150. Averaging again
    // mixes that result with the second colour once more: 50, 25, 200.
    palette.system[COLOR_WINDOW] = RGB(200, 100, 50);
    palette.system[COLOR_3DFACE] = RGB(0, 0, 250);
    struct Case
    {
        uint32_t value;
        uint32_t expected;
    } const cases[] = {
        {RGB(1, 2, 3), RGB(1, 2, 3)},
        {kSystemColorBit | COLOR_WINDOW, RGB(200, 100, 50)},
        {kSystemColorBit | kAverageColorBit | (COLOR_3DFACE << 8) | COLOR_WINDOW,
         RGB(100, 50, 150)},
        {kSystemColorBit | kAverageColorBit | kAverageAgainBit | (COLOR_3DFACE << 8) | COLOR_WINDOW,
         RGB(50, 25, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveTextViewColor(c.value, palette), c.expected) << std::hex << c.value;
    // Index 8 is also the value the protocol test expects back from its first TVM_SETCOLOR, so a
    // new default has to be changed in both places.
    EXPECT_EQ(DefaultTextViewColors()[8], RGB(43, 145, 175));
    EXPECT_EQ(DefaultTextViewColors()[13], RGB(230, 240, 255));
}

TEST(TextViewLine, ControlLabelsOfEveryMode)
{
    EXPECT_EQ(ControlCharLabel(TVD_DECIMAL, 1), u"01");
    EXPECT_EQ(ControlCharLabel(TVD_HEX, 0x1B), u"1B");
    EXPECT_EQ(ControlCharLabel(TVD_NAME, 1), u"SOH");
    EXPECT_EQ(ControlCharLabel(TVD_NAME, 31), u"US");
    EXPECT_EQ(ControlCharLabel(TVD_BLANK, 1), u" ");
    // The hidden mode returns the character itself, not a label for it.
    EXPECT_EQ(ControlCharLabel(TVD_HIDDEN, 1), WString(1, WChar(1)));
}

TEST(TextViewLine, MarginAndLineNumbers)
{
    // The base is 21 with or without icons, for either second argument tried here. Line numbers
    // add the third argument: 21 + 40 = 61.
    EXPECT_EQ(MarginWidth(0, 16, 40), 21);
    EXPECT_EQ(MarginWidth(TVO_ICONS, 16, 40), 21);
    EXPECT_EQ(MarginWidth(TVO_ICONS, 0, 40), 21);
    EXPECT_EQ(MarginWidth(TVO_ICONS | TVO_LINE_NUMBERS, 16, 40), 61);
    EXPECT_EQ(MarginWidth(TVO_LINE_NUMBERS, 16, 40), 61);
    // The number is larger than 32 bits can hold, and a blank stands on either side of it.
    EXPECT_EQ(LineNumberText(12345678901ull), u" 12345678901 ");
}

TEST(TextViewLine, WordAtCaret)
{
    struct Case
    {
        std::string text;
        size_t caret;
        // back is the distance from the caret to the start of the word; length is that of the
        // whole word, not of the part behind the caret. Both are 0 when the character at the caret
        // is not part of a word, even directly behind one, as with caret 8 in "foo_bar1 x".
        size_t back, length;
    } const cases[] = {
        {"foo_bar1 x", 3, 3, 8}, {"foo_bar1 x", 0, 0, 8}, {"foo_bar1 x", 8, 0, 0},
        {"a b", 1, 0, 0},        {"abc", 3, 0, 0},        {"x9", 1, 1, 2},
    };
    for (const Case& c : cases)
    {
        const WString text = Wide(c.text);
        size_t back = 99, length = 99;
        // The text is handed over as two pieces, before and from the caret, so the word has to be
        // put together from both.
        WordAtCaret(text.data(), c.caret, text.data() + c.caret, text.size() - c.caret, back,
                    length);
        EXPECT_EQ(back, c.back) << c.text << " at " << c.caret;
        EXPECT_EQ(length, c.length) << c.text << " at " << c.caret;
    }
}

struct AttrCase
{
    const char16_t* text;
    // The text after the call: BuildLineAttributes rewrites it in place. CR LF becomes a single
    // blank, so the attributes match the shown text and not the source.
    const char16_t* shown;
    std::vector<uint32_t> flags; // per shown character, attribute bits only
};

// A lone CR or LF stays in the text and is marked as a control character as well as a line end,
// unlike CR LF. U+0085 is a line end only as the last character; before an "a" it gets no flag.
TEST(TextViewLine, LineEndsAndControlCharacters)
{
    const AttrCase cases[] = {
        {u"a\r\n", u"a ", {0, CA_LINE_END}},
        {u"a\n", u"a\n", {0, CA_CONTROL | CA_LINE_END}},
        {u"a\r", u"a\r", {0, CA_CONTROL | CA_LINE_END}},
        {u"\x01\t", u"\x01\t", {CA_CONTROL, CA_CONTROL}},
        {u"a\x0c", u"a\x0c", {0, CA_CONTROL | CA_LINE_END}},
        {u"a\u2028", u"a\u2028", {0, CA_LINE_END}},
        {u"a\u0085", u"a\u0085", {0, CA_LINE_END}},
        {u"\u0085a", u"\u0085a", {0, 0}},
    };
    for (const AttrCase& c : cases)
    {
        LineAttributeInput in;
        WString text = c.text;
        std::vector<CharAttr> attrs;
        BuildLineAttributes(in, text, attrs);
        EXPECT_EQ(text, WString(c.shown));
        // Must stop on a mismatch, since the loop below indexes the expected flags by the number
        // of attributes.
        ASSERT_EQ(attrs.size(), c.flags.size());
        for (size_t i = 0; i < attrs.size(); ++i)
            EXPECT_EQ(attrs[i].flags & ~0xFFFFu, c.flags[i]) << "char " << i;
    }
    // CR LF goes as a unit of two characters, U+2029 as one; a line without an end keeps its
    // length.
    EXPECT_EQ(LengthWithoutLineEnd(u"ab\r\n", 4), 2u);
    EXPECT_EQ(LengthWithoutLineEnd(u"ab\u2029", 3), 2u);
    EXPECT_EQ(LengthWithoutLineEnd(u"ab", 2), 2u);
}

TEST(TextViewLine, TermsShadingAndSelection)
{
    const std::vector<WString> terms = {u"AB", u"BA", u"XYZ"};
    LineAttributeInput in;
    in.options = TVO_LONG_LINES | TVO_CURRENT_LINE;
    // Shading goes by column, not by character index. The tab is character 4 and starts at column
    // 4, before the limit, so it stays plain. The q behind it is character 5 but stands at column
    // 8 and is the first one shaded.
    in.longLineColumn = 6;
    in.tabWidth = 4;
    in.textColor = 1;
    in.background = 2;
    in.longLineColor = 3;
    in.currentLineColor = 4;
    in.termColor = 5;
    in.terms = &terms;
    in.selectionStart = 9;
    in.selectionEnd = 7; // either order
    // "abab" overlaps three matches; the tab reaches column 8.
    WString text = u"abab\tq\u0078yZ";
    std::vector<CharAttr> attrs;
    BuildLineAttributes(in, text, attrs);
    // Terms match without regard to case: "AB" at 0 and 2, "BA" at 1, "XYZ" at 6. Overlapping
    // matches join, so characters 0 to 3 are coloured throughout.
    const uint32_t textColors[] = {5, 5, 5, 5, 1, 1, 5, 5, 5};
    const uint32_t backs[] = {2, 2, 2, 2, 2, 3, 3, 3, 3};
    for (size_t i = 0; i < text.size(); ++i)
    {
        EXPECT_EQ(attrs[i].text, textColors[i]) << i;
        EXPECT_EQ(attrs[i].background, backs[i]) << i;
        EXPECT_EQ((attrs[i].flags & CA_SELECTED) != 0, i == 7 || i == 8) << i;
    }
    // The option for the current line was set all along but shows only on the caret's line. There
    // its background wins over the long-line shading, which character 8 had before.
    in.caretLine = true;
    BuildLineAttributes(in, text, attrs);
    EXPECT_EQ(attrs[8].background, 4u);
}

TEST(TextViewCache, TakesTheFirstLeastUsedEntry)
{
    LayoutCacheSlots cache;
    bool fresh = false;
    EXPECT_EQ(cache.Find(10, fresh), 0u);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(cache.Find(10, fresh), 0u);
    EXPECT_FALSE(fresh);
    // This second use is what protects entry 0 below: the other entries are used once, so it does
    // not have the smallest count.
    EXPECT_EQ(cache.UseCount(0), 2u);
    // Fills the remaining entries, one line each; a free entry is taken before a used one is
    // replaced.
    for (uint64_t line = 1; line < LayoutCacheSlots::kEntries; ++line)
        EXPECT_EQ(cache.Find(100 + line, fresh), size_t(line));
    // Every entry in use: the first with the smallest count goes.
    EXPECT_EQ(cache.Find(5000, fresh), 1u);
    EXPECT_TRUE(fresh);
    // The entry just taken has the smallest count again.
    EXPECT_EQ(cache.Find(5001, fresh), 1u);
    EXPECT_EQ(cache.Find(5001, fresh), 1u);
    EXPECT_FALSE(fresh);
    cache.Drop();
    EXPECT_EQ(cache.Find(10, fresh), 0u);
    EXPECT_TRUE(fresh);
}

// A control without a window: 800 x 600 client, 8 x 16 characters.
class HeadlessView : public TextViewCore
{
public:
    using TextViewCore::m_firstLine;
    int redraws = 0;
    int width = 800, height = 600;

protected:
    void Redraw() override { ++redraws; }
    // Reads the public fields, so a test can resize the window by setting them; Relayout then
    // makes the view take the new size.
    void GetClientSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
};

// Each line is 21 characters long with its CR LF, as long as the count stays within three digits.
// The other tests rely on it: line n starts at 21 * n, and its word foo_bar1 at column 9. The text
// ends in a line end, so the view counts one line more than was asked for.
std::string NumberedLines(int count)
{
    std::string text;
    char line[32];
    for (int i = 0; i < count; ++i)
    {
        std::snprintf(line, sizeof line, "line %03d foo_bar1 x\r\n", i);
        text += line;
    }
    return text;
}

// Drops the handled flag; a test that needs it calls Dispatch itself.
LRESULT Send(TextViewCore& view, UINT message, WPARAM wParam = 0, LPARAM lParam = 0)
{
    bool handled = false;
    return view.Dispatch(message, wParam, lParam, handled);
}

TEST(TextViewProtocol, EdgeCases)
{
    HeadlessView view;
    const std::string text = NumberedLines(100);
    // This message takes the byte count in wParam and the bytes in lParam. The rest of the test
    // needs the text, so a failure stops it.
    ASSERT_EQ(Send(view, WM_USER + 28, text.size(), LPARAM(text.data())), 1);
    EXPECT_EQ(Send(view, TVM_LINECOUNT), 101);

    // Colours: index 15 changes nothing.
    EXPECT_EQ(Send(view, TVM_SETCOLOR, 15, 123), 0);
    EXPECT_EQ(Send(view, TVM_GETCOLOR, 15), 0);
    // Setting a colour returns the one it replaces.
    EXPECT_EQ(uint32_t(Send(view, TVM_SETCOLOR, 8, RGB(1, 2, 3))), RGB(43, 145, 175));
    EXPECT_EQ(uint32_t(Send(view, TVM_GETCOLOR, 8)), RGB(1, 2, 3));

    // Options: a change redraws once, the same value not at all.
    view.redraws = 0;
    // wParam selects the bits to change and lParam gives their new values; the answer is the
    // options before the change. So 0x10 with 0 clears the bit and still returns 0x10.
    EXPECT_EQ(Send(view, TVM_SETOPTIONS, 0x10, 0x10), 0);
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(Send(view, TVM_SETOPTIONS, 0x10, 0x10), 0x10);
    EXPECT_EQ(view.redraws, 1);
    EXPECT_EQ(Send(view, TVM_SETOPTIONS, 0x10, 0), 0x10);
    EXPECT_EQ(Send(view, TVM_GETOPTIONS, 0xFF), 0);

    // The word at the caret: in "foo_bar1 " and on a blank.
    uint64_t offset = 9;
    // Offsets travel as a pointer to a 64-bit value, not as the number itself.
    EXPECT_EQ(Send(view, TVM_SETCARET, WPARAM(&offset)), 9);
    // Nothing is selected here; the length is then that of the word at the caret.
    EXPECT_EQ(Send(view, TVM_GETSELLENGTH), 8);
    WString word;
    EXPECT_EQ(Send(view, WM_USER + 52, 0, LPARAM(&word)), 8);
    EXPECT_EQ(word, u"foo_bar1");
    offset = 4;
    Send(view, TVM_SETCARET, WPARAM(&offset));
    EXPECT_EQ(Send(view, TVM_GETSELLENGTH), 0);

    // A position past the end goes to the end.
    offset = 1u << 30;
    EXPECT_EQ(uint64_t(Send(view, TVM_SETCARET, WPARAM(&offset))), view.GetDocument().CharCount());
    EXPECT_EQ(Send(view, TVM_GETCARETLINE), 100);

    // Fonts: the table holds 32.
    for (int i = 1; i < 40; ++i)
        EXPECT_EQ(Send(view, TVM_ADDFONT, 0), 0);

    // Messages past the table are left to the default procedure.
    bool handled = true;
    // The flag goes in as true, so the false checked below must have been written by Dispatch.
    view.Dispatch(WM_USER + 80, 0, 0, handled);
    EXPECT_FALSE(handled);
}

TEST(TextViewProtocol, Marks)
{
    HeadlessView view;
    const std::string text = NumberedLines(10); // 21 characters a line
    Send(view, WM_USER + 28, text.size(), LPARAM(text.data()));
    Send(view, TVM_SETLINEMARK, 3, 7);
    EXPECT_EQ(Send(view, TVM_GETLINEMARK, 3), 7);
    Send(view, TVM_SETLINEMARK, 3, 8);
    EXPECT_EQ(Send(view, TVM_GETLINEMARK, 3), 8);
    // -1 removes a mark and is also the answer for a line without one.
    Send(view, TVM_SETLINEMARK, 3, -1);
    EXPECT_EQ(Send(view, TVM_GETLINEMARK, 3), -1);

    const uint64_t lineLength = 21;
    Send(view, TVM_SETOFFSETMARK, 2 * lineLength + 1, 4);
    Send(view, TVM_SETOFFSETMARK, 2 * lineLength + 5, 5); // same line: first wins
    Send(view, TVM_SETOFFSETMARK, 6 * lineLength, 6);
    EXPECT_EQ(Send(view, TVM_GETOFFSETMARK, 6 * lineLength), 6);
    EXPECT_EQ(Send(view, TVM_MARKSFROMOFFSETS), 1);
    EXPECT_EQ(Send(view, TVM_GETLINEMARK, 2), 4);
    EXPECT_EQ(Send(view, TVM_GETLINEMARK, 6), 6);

    Send(view, TVM_SETLINEMARK, 6, -1);
    EXPECT_EQ(Send(view, TVM_DROPUNMARKED, 0, 0), 1); // a null array still removes
    EXPECT_EQ(Send(view, TVM_GETOFFSETMARK, 6 * lineLength), -1);
    Send(view, TVM_SETLINEMARK, 2, -1);
    uint64_t removed[1] = {};
    EXPECT_EQ(Send(view, TVM_DROPUNMARKED, WPARAM(removed), 1), 2);
    EXPECT_EQ(removed[0], 2 * lineLength + 1);
    Send(view, TVM_SETOFFSETMARK, 1, 1);
    Send(view, TVM_CLEAROFFSETMARKS);
    EXPECT_EQ(Send(view, TVM_GETOFFSETMARK, 1), -1);
}

TEST(TextViewScrolling, WheelCaretAndFirstLine)
{
    HeadlessView view; // 600 / 16 = 37 lines visible
    const std::string text = NumberedLines(100);
    Send(view, WM_USER + 28, text.size(), LPARAM(text.data()));
    EXPECT_EQ(view.GetVisibleLines(), 37);
    EXPECT_EQ(view.GetMaxFirstLine(), 101u - 37u);

    view.Wheel(60, false, 3);
    EXPECT_EQ(view.GetFirstVisibleLine(), 0u);
    // A negative delta scrolls down: two notches of 120 move six lines here.
    view.Wheel(-240, false, 1);
    EXPECT_EQ(view.GetFirstVisibleLine(), 6u);
    view.Wheel(-240, true, 1);
    EXPECT_EQ(view.GetFirstVisibleLine(), 6u);
    // Ten notches up would go far beyond the top; the first line stops at 0.
    view.Wheel(120 * 10, false, 3);
    EXPECT_EQ(view.GetFirstVisibleLine(), 0u);
    view.ScrollBy(0, 1000);
    EXPECT_EQ(view.GetFirstVisibleLine(), view.GetMaxFirstLine());

    // The caret line is kept in view by +21; +67 sets the first line.
    uint64_t offset = 21 * 5;
    Send(view, TVM_SETCARET, WPARAM(&offset));
    EXPECT_EQ(view.GetFirstVisibleLine(), 5u);
    offset = 21 * 90;
    Send(view, TVM_SETCARET, WPARAM(&offset));
    EXPECT_EQ(view.GetFirstVisibleLine(), 90u - 37u + 1u);
    offset = 21 * 20 + 3;
    Send(view, TVM_SETFIRSTVISIBLE, WPARAM(&offset));
    EXPECT_EQ(view.GetFirstVisibleLine(), 20u);
    EXPECT_EQ(Send(view, TVM_FIRSTVISIBLEOFFSET), 21 * 20);
    offset = ~uint64_t(0);
    Send(view, TVM_SETFIRSTVISIBLE, WPARAM(&offset));
    EXPECT_EQ(view.GetFirstVisibleLine(), view.GetMaxFirstLine());

    // A taller window pulls the first line back.
    view.height = 16 * 200;
    view.Relayout();
    EXPECT_EQ(view.GetFirstVisibleLine(), 0u);
    EXPECT_EQ(view.GetMaxFirstLine(), 0u);
}

TEST(TextViewProtocol, SaveAsReopensAnotherPathAsTheDocumentWas)
{
    TempTree tree;
    const std::string text = NumberedLines(20);
    ASSERT_TRUE(WriteFileBytes(tree.Path("a.txt"), text));
    auto wide = [&](const char* name)
    {
        const std::string path = tree.Path(name);
        return WString(path.begin(), path.end());
    };
    HeadlessView view;
    const WString a = wide("a.txt");
    ASSERT_EQ(Send(view, TVM_OPEN, 1, LPARAM(a.c_str())), 1);
    uint64_t caret = 21 * 7 + 2;
    Send(view, TVM_SETCARET, WPARAM(&caret));

    // The same path: saved, nothing reopened.
    EXPECT_EQ(Send(view, TVM_SAVEAS, 0, LPARAM(a.c_str())), 1);
    EXPECT_EQ(view.GetDocument().GetFileName(), a);
    // Another path (another letter case is another file here): reopened,
    // read-only as the document was, the caret kept.
    const WString upper = wide("A.txt");
    EXPECT_EQ(Send(view, TVM_SAVEAS, 0, LPARAM(upper.c_str())), 1);
    EXPECT_EQ(view.GetDocument().GetFileName(), upper);
    // This message reads the edit mode, 0 being read-only; WM_USER + 25 sets it.
    EXPECT_EQ(Send(view, WM_USER + 26), 0);
    EXPECT_EQ(view.GetCaretOffset(), caret);
    EXPECT_EQ(view.GetCaretLine(), 7u);
    // Made editable, the next copy opens editable.
    Send(view, WM_USER + 25, 1);
    const WString b = wide("b.txt");
    EXPECT_EQ(Send(view, TVM_SAVEAS, 0, LPARAM(b.c_str())), 1);
    EXPECT_EQ(Send(view, WM_USER + 26), 1);
    EXPECT_EQ(view.GetCaretOffset(), caret);
    // A folder that is not there: failed, the document unchanged.
    const WString bad = wide("missing/c.txt");
    // Answers the error of the failing save with Cancel, so the test does not wait for a person.
    // It is declared before the scope object that points to it and therefore outlives it.
    ScriptedErrorPrompt prompt{IDCANCEL};
    ScopedErrorPrompt installed(&prompt);
    EXPECT_EQ(Send(view, TVM_SAVEAS, 0, LPARAM(bad.c_str())), 0);
    EXPECT_EQ(view.GetDocument().GetFileName(), b);
}

TEST(TextViewProtocol, OpenMissingFileShowsEmptyDocument)
{
    HeadlessView view;
    EXPECT_EQ(Send(view, TVM_OPEN, 1, LPARAM(u"/nonexistent/file.txt")), 0);
    EXPECT_EQ(Send(view, WM_USER + 45), 0);
    EXPECT_EQ(Send(view, WM_USER + 26), 0);
    // Closing succeeds even though no file was opened.
    EXPECT_EQ(Send(view, TVM_CLOSE), 1);
    EXPECT_EQ(Send(view, WM_USER + 26), 0);
}

} // namespace
