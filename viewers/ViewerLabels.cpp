/*
 * Chooses the string for one slot of the function-key bar. A plain key whose label follows the
 * viewer's state is settled first; any other case falls through to a row lookup by modifier
 * combination. Both paths give the same pair, a resource id and a string-table key, and nothing is
 * kept between calls.
 */
#include "viewers/ViewerLabels.h"

#include "platform/Utf8.h"

#include <string>

namespace
{

struct LabelRow
{
    uint32_t base;
    const char* key;
};

// Combinations are tested before single modifiers, because a first test of alt alone would also
// catch Alt+Shift. The bases lie 12 apart, one id for each of the twelve keys.
LabelRow GetRow(bool alt, bool ctrl, bool shift)
{
    if (alt && shift && ctrl)
        return {583, "IDS_FM_VE_ALT_SHIFT_CTRL_LABEL_BASE"};
    if (alt && shift)
        return {547, "IDS_FM_VE_ALT_SHIFT_LABEL_BASE"};
    if (alt && ctrl)
        return {559, "IDS_FM_VE_ALT_CTRL_LABEL_BASE"};
    if (alt)
        return {511, "IDS_FM_VE_ALT_LABEL_BASE"};
    if (shift && ctrl)
        return {571, "IDS_FM_VE_SHIFT_CTRL_LABEL_BASE"};
    if (shift)
        return {523, "IDS_FM_VE_SHIFT_LABEL_BASE"};
    if (ctrl)
        return {535, "IDS_FM_VE_CTRL_LABEL_BASE"};
    return {499, "IDS_FM_VE_LABEL_BASE"};
}

ViewerLabelChoice Single(uint32_t id, const char* key)
{
    return {id, Utf8ToWide(key)};
}

} // namespace

ViewerLabelChoice ChooseViewerFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                        bool latchedCtrl, bool latchedShift,
                                        const ViewerLabelState& state)
{
    const bool alt = (modifiers & 0x3) != 0 || latchedAlt;
    const bool ctrl = (modifiers & 0xC) != 0 || latchedCtrl;
    const bool shift = (modifiers & 0x10) != 0 || latchedShift;
    // The item counts from 0, so F12 is 11. Outside that range the id stays 0 and the key empty.
    if (item < 0 || item > 11)
        return {};
    if (!alt && !ctrl && !shift)
    {
        switch (item)
        {
        case 2:
            // The label tells what the key does: it closes a new window
            // only when there is no text or bytes to search on.
            if (!state.startTimerRunning || state.caretOffset != -1)
                return Single(595, "IDS_FM_VE_LABEL_FIND");
            break;
        case 3:
            // Modes 0, 2 and 3 keep the plain row's label, here 499 + 3 = 502.
            if (state.mode != 0 && state.mode != 2 && state.mode != 3)
                return Single(612, "IDS_FM_VE_LABEL_TEXT");
            break;
        case 4:
            if (!state.readOnly)
                return Single(610, "IDS_FM_VE_LABEL_VIEW");
            break;
        case 9:
            if (state.mode != 3 || state.textWraps)
                return Single(611, "IDS_FM_VE_LABEL_UNWRAP");
            break;
        default:
            break;
        }
    }
    const LabelRow row = GetRow(alt, ctrl, shift);
    // Ctrl with item 3 gives 535 + 3 = 538 and the key ending in "_F4".
    return {row.base + static_cast<uint32_t>(item),
            Utf8ToWide(std::string(row.key) + "_F" + std::to_string(item + 1))};
}
