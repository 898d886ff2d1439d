// The function-key labels of the viewer: the row chosen by the modifiers
// held or latched, and the plain keys that follow the viewer's state.
#include "viewers/ViewerLabels.h"

#include "platform/Utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The key is turned into UTF-8 so that it can be compared with the std::string built from the
// table's row.
std::string Key(const ViewerLabelChoice& c)
{
    return WideToUtf8(c.key);
}

TEST(ViewerLabels, RowsByModifierWordAndLatchedFlags)
{
    struct Case
    {
        const char* name;
        // Bits of the modifier word, in the layout of the Windows console's key state: 0x01 and
        // 0x02 are right and left Alt, 0x04 and 0x08 right and left Ctrl, 0x10 Shift. Either
        // side's key selects the same row.
        uint32_t word;
        // Latched flags are joined with the word, so one modifier may be held and another latched:
        // 0x02 with ctrl set gives the Alt+Ctrl row.
        bool alt, ctrl, shift; // latched on the bar
        // Id of the row's F1. The rows lie 12 ids apart, one id for each function key, from 499 up
        // to 583.
        uint32_t base;
        const char* row;
    } const cases[] = {
        {"none", 0, false, false, false, 499, "IDS_FM_VE_LABEL_BASE"},
        {"right Alt", 0x01, false, false, false, 511, "IDS_FM_VE_ALT_LABEL_BASE"},
        {"latched Alt", 0, true, false, false, 511, "IDS_FM_VE_ALT_LABEL_BASE"},
        {"Shift", 0x10, false, false, false, 523, "IDS_FM_VE_SHIFT_LABEL_BASE"},
        {"left Ctrl", 0x08, false, false, false, 535, "IDS_FM_VE_CTRL_LABEL_BASE"},
        {"latched Ctrl", 0, false, true, false, 535, "IDS_FM_VE_CTRL_LABEL_BASE"},
        {"Alt+Shift", 0x12, false, false, false, 547, "IDS_FM_VE_ALT_SHIFT_LABEL_BASE"},
        {"Alt + latched Ctrl", 0x02, false, true, false, 559, "IDS_FM_VE_ALT_CTRL_LABEL_BASE"},
        {"Shift+Ctrl", 0x18, false, false, false, 571, "IDS_FM_VE_SHIFT_CTRL_LABEL_BASE"},
        {"latched Shift + Ctrl", 0x04, false, false, true, 571, "IDS_FM_VE_SHIFT_CTRL_LABEL_BASE"},
        {"all three", 0x1F, false, false, false, 583, "IDS_FM_VE_ALT_SHIFT_CTRL_LABEL_BASE"},
        {"all latched", 0, true, true, true, 583, "IDS_FM_VE_ALT_SHIFT_CTRL_LABEL_BASE"},
    };
    ViewerLabelState state;
    state.mode = 3;
    for (const Case& c : cases)
    {
        // Items count from zero, so 0 is F1 and 11 is F12. With Shift, item 4 gives 523 + 4 = 527
        // and a key ending in _F5.
        for (int item : {0, 3, 4, 9, 11})
        {
            const ViewerLabelChoice got =
                ChooseViewerFKeyLabel(item, c.word, c.alt, c.ctrl, c.shift, state);
            // F4, F5 and F10 may show another label when no modifier is active, so base plus item
            // does not hold for them there. F3 varies as well and is left out of the item list.
            if (c.base == 499 && (item == 3 || item == 4 || item == 9))
                continue; // the plain row's exceptions, below
            EXPECT_EQ(got.id, c.base + static_cast<uint32_t>(item)) << c.name << " F" << item + 1;
            EXPECT_EQ(Key(got), std::string(c.row) + "_F" + std::to_string(item + 1))
                << c.name << " F" << item + 1;
        }
    }
}

TEST(ViewerLabels, PlainKeysFollowTheViewerState)
{
    struct Case
    {
        const char* name;
        int item;
        int mode;
        bool readOnly, timer;
        int64_t caret;
        bool wraps;
        // The usual ids are 499 plus the item: 501 for F3, 502 for F4, 503 for F5, 508 for F10.
        // The alternatives, 595 and 610 to 612, lie outside the eight rows.
        uint32_t id;
    } const cases[] = {
        // F3 quits only while the window is new and shows no text or
        // bytes: a text at its start is searched on, as the key does.
        {"F3 while starting on nothing shown", 2, 2, true, true, -1, false, 501},
        {"F3 while starting on a text at 0", 2, 3, true, true, 0, false, 595},
        {"F3 once the timer stopped", 2, 2, true, false, -1, false, 595},
        {"F3 with the caret moved", 2, 3, true, true, 12, false, 595},
        {"F4 in text", 3, 3, true, false, 0, false, 502},
        {"F4 in a picture", 3, 2, true, false, 0, false, 502},
        {"F4 with nothing shown", 3, 0, true, false, 0, false, 502},
        {"F4 in hex", 3, 4, true, false, 0, false, 612},
        {"F5 read-only", 4, 3, true, false, 0, false, 503},
        {"F5 editable", 4, 3, false, false, 0, false, 610},
        {"F10 text not wrapping", 9, 3, true, false, 0, false, 508},
        {"F10 text wrapping", 9, 3, true, false, 0, true, 611},
        {"F10 in hex", 9, 4, true, false, 0, false, 611},
    };
    for (const Case& c : cases)
    {
        // A new state for each case keeps one row's settings from leaking into the next.
        ViewerLabelState s;
        s.mode = c.mode;
        s.readOnly = c.readOnly;
        s.startTimerRunning = c.timer;
        s.caretOffset = c.caret;
        s.textWraps = c.wraps;
        EXPECT_EQ(ChooseViewerFKeyLabel(c.item, 0, false, false, false, s).id, c.id) << c.name;
    }
    // A held modifier leaves the exceptions to the plain row.
    ViewerLabelState hex;
    hex.mode = 4;
    // Shift's row starts at 523, so F4 is 526 even in hex, where the plain row would give 612.
    EXPECT_EQ(ChooseViewerFKeyLabel(3, 0x10, false, false, false, hex).id, 526u);
    // Items outside 0 to 11 yield id 0 instead of running into a neighbouring row: 499 + 12 would
    // be the Alt row's F1.
    EXPECT_EQ(ChooseViewerFKeyLabel(-1, 0, false, false, false, hex).id, 0u);
    EXPECT_EQ(ChooseViewerFKeyLabel(12, 0, false, false, false, hex).id, 0u);
}
} // namespace
