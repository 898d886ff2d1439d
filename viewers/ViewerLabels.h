// The function-key labels of the viewer: which string the bar shows for each
// key under the modifiers held (or latched on the bar), and which of the
// plain keys change with the viewer's state.
//
// Each label has a string-table key of its own, the row's key with the key
// number ("IDS_FM_VE_CTRL_LABEL_BASE_F4"), so a translation gives each key
// its own text instead of one text for the whole row.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// What the plain row's state-dependent keys depend on.
struct ViewerLabelState
{
    int mode = 0;                 // 2 picture, 3 text, 4 hex
    bool readOnly = true;         // the shown content cannot be edited
    bool startTimerRunning = false; // the start timer still runs
    int64_t caretOffset = 0;        // the text's or bytes' caret; -1: neither shown
    bool textWraps = false;       // the text control wraps lines
};

struct ViewerLabelChoice
{
    uint32_t id = 0;   // the string resource that answers without a translation
    WString key;       // the string-table key
};

// The modifier word is that of the bar (bits 0-1 Alt, 2-3 Ctrl, 4 Shift);
// the latched flags count as held.
ViewerLabelChoice ChooseViewerFKeyLabel(int item, uint32_t modifiers, bool latchedAlt,
                                        bool latchedCtrl, bool latchedShift,
                                        const ViewerLabelState& state);
