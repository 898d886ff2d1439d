// What the main window's function-key bar asks of the active view: the
// label of each key under the modifiers held, and whether the labels
// changed on their own. Views that offer labels derive from it besides
// their view class; the bar finds it with a dynamic cast.
#pragma once

#include "base/Types.h"

#include <cstdint>

// Modifier flags of GetFKeyLabel.
constexpr uint32_t kFKeyRightAlt = 0x01;
constexpr uint32_t kFKeyLeftAlt = 0x02;
constexpr uint32_t kFKeyRightCtrl = 0x04;
constexpr uint32_t kFKeyLeftCtrl = 0x08;
constexpr uint32_t kFKeyShift = 0x10;

class IViewFileManagerCommands
{
public:
    virtual ~IViewFileManagerCommands() = default;
    // The label of key item (0 for F1 .. 11 for F12) under the modifier
    // flags: a label and a tool tip separated by "\n".
    virtual WString GetFKeyLabel(int item, uint32_t modifiers) = 0;
    // Whether the bar must fetch the labels again now.
    virtual bool NeedsLabelRefresh() { return false; }
};
