// A name as one line of a list, a bar or a pane: each control character
// shown as its escape ("\n", "\r", "\t", else "\xNN"), so a name holding a
// line break is neither drawn over two rows nor shown as another name
// without a mark where the break is. Escapes draw in every font, where the
// control-picture symbols have none.
#pragma once

#include "base/Types.h"

WString OneLineText(WString text);
