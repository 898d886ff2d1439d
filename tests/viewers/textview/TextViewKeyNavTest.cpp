// The caret and the selection without a window: navigation keys, mouse
// presses and drags (linear, margin, block), double click and the
// automatic-scroll steps, on the headless metrics (8 x 16 characters).
#include "viewers/textview/TextViewCore.h"

#include "platform/VirtualKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

class InputView : public TextViewCore
{
public:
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

TEST(TextViewKeys, MovementTable)
{
    struct Case
    {
        const char* what;
        uint64_t from;
        std::vector<WORD> keys;
        bool ctrl;
        bool shift;
        uint64_t caret;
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
        InputView view(kText);
        view.SetCaretOffset(c.from);
        for (WORD key : c.keys)
            EXPECT_TRUE(view.KeyDown(key, c.ctrl, c.shift)) << c.what;
        EXPECT_EQ(view.GetCaretOffset(), c.caret) << c.what;
        EXPECT_EQ(view.GetSelectionEnd(), c.caret) << c.what;
        EXPECT_EQ(view.GetSelectionAnchor(), c.anchor) << c.what;
        EXPECT_EQ(view.notes, std::vector<UINT>(c.keys.size(), TVN_SELCHANGE)) << c.what;
    }
    InputView view(kText);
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
    EXPECT_EQ(view.GetCaretOffset(), 20u);
    EXPECT_EQ(view.GetSelectionAnchor(), 20u);
    view.MouseDown(margin + 6 * 8 + 1, 2 * 16 + 3, true, false);
    view.MouseUp();
    EXPECT_EQ(view.GetSelectionAnchor(), 20u);
    EXPECT_EQ(view.GetSelectionEnd(), 24u);
    // Below the last line: the last line; past its end: its end.
    view.MouseDown(margin + 700, 500, false, false);
    view.MouseUp();
    EXPECT_EQ(view.GetCaretOffset(), 35u);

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
    EXPECT_EQ(view.GetMouseMode(), 2u);
    EXPECT_EQ(view.GetSelectionAnchor(), 18u);
    EXPECT_EQ(view.GetSelectionEnd(), 31u);
    view.MouseMove(2, 3); // up to line 0
    EXPECT_EQ(view.GetSelectionAnchor(), 31u);
    EXPECT_EQ(view.GetSelectionEnd(), 0u);
    view.MouseMove(2, 3 * 16 + 3); // down to line 3
    EXPECT_EQ(view.GetSelectionAnchor(), 18u);
    EXPECT_EQ(view.GetSelectionEnd(), 35u);
    view.MouseMove(view.GetMarginWidth() + 1, 3 * 16 + 3); // out of the margin
    EXPECT_EQ(view.GetMouseMode(), 1u);
    view.MouseUp();
    EXPECT_EQ(view.GetMouseMode(), 0u);

    const int margin = view.GetMarginWidth();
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
    view.MouseMove(margin + 4, 160 + 1); // 2 pixels below the text
    EXPECT_TRUE(view.IsPointerOutsideText());
    std::vector<uint64_t> firsts;
    for (int tick = 0; tick < 10; ++tick)
    {
        view.AutoScrollTick();
        firsts.push_back(view.GetFirstVisibleLine());
    }
    EXPECT_EQ(firsts, (std::vector<uint64_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}));
    view.MouseMove(margin + 4, 160 + 59); // 60 pixels below
    view.AutoScrollTick();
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
