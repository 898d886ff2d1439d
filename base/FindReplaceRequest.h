// The parameters of one find (and replace) that the text viewer, the hex view
// and the table view build from their find dialogs. SetupExactStrCheck reads
// the find text, the two flags and the pattern kind; the viewers read the rest.
#pragma once

#include "platform/WinTypes.h"

// How the find text is read.
enum FindPatternKind : uint32_t
{
    FIND_PLAIN_TEXT = 0,
    FIND_REGULAR_EXPRESSION = 1,
    FIND_WILDCARDS = 2,
    FIND_HEX_DIGITS = 3
};

struct FindReplaceRequest
{
    WString m_findText;
    WString m_replaceText;
    bool m_matchCase = false;
    bool m_wholeWord = false;
    bool m_searchUp = false;
    bool m_searchHidden = false;
    bool m_fromCaret = false;
    uint32_t m_patternKind = FIND_PLAIN_TEXT;
    uint64_t m_startOffset = 0;
};
