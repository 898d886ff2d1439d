// The column filter dialog sits above the lists whose filter buttons open
// it, so the program hands it down here once at start.
#pragma once

#include "base/Types.h"

#include <functional>

class CHeaderCtrlVrk;
class QWidget;

// Runs the dialog over one filter text: true on OK, the text then the new one.
using ColumnFilterPrompt = std::function<bool(QWidget* parent, WString& text)>;
void SetColumnFilterPrompt(ColumnFilterPrompt prompt);
const ColumnFilterPrompt& GetColumnFilterPrompt();

// The filter button's protocol: the header item's filter text (at most 1024
// characters) goes to the prompt and, on OK only, back into the item, which
// then reports the filter change. False when nothing was written.
bool EditHeaderFilter(CHeaderCtrlVrk* header, int logicalIndex, QWidget* parent,
                      const ColumnFilterPrompt& prompt = GetColumnFilterPrompt());
