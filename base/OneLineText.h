// A name as one line of a list, a bar or a pane: each control character
// (a line break, a tab) shown by its picture symbol (U+2400 + its code,
// U+2421 for DEL), so a name holding one is neither drawn over two rows nor
// mistaken for another name.
#pragma once

#include "base/Types.h"

WString OneLineText(WString text);
