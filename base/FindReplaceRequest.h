// One find, replace or replace-all order: built from the find dialog's
// settings by the text viewer, the table view and the bookmark code, handed
// by address to the receiver that searches (the text control, the hex
// editor, the table's own scan) and destroyed after the call.
// SetupExactStrCheck reads the find text, the two flags and the pattern
// kind; the receivers read the rest.
#pragma once

#include "platform/WinTypes.h"

#include <cstdint>

// How the find text is read.
enum FindPatternKind : uint32_t
{
    FIND_PLAIN_TEXT = 0,
    FIND_REGULAR_EXPRESSION = 1,
    FIND_WILDCARDS = 2,
    // Pairs of hexadecimal digits, one value each; a lone last digit is its
    // value's high half ("414" finds 0x41 0x40).
    FIND_HEX_DIGITS = 3
};

struct FindReplaceRequest
{
    FindReplaceRequest() = default;
    FindReplaceRequest(const WString& findText, const WString& replaceText, bool matchCase,
                       bool wholeWord, bool searchUp, bool searchHidden, uint32_t patternKind,
                       bool selectMatch, int64_t startOffset)
        : findText(findText), replaceText(replaceText), matchCase(matchCase), wholeWord(wholeWord),
          searchUp(searchUp), searchHidden(searchHidden), patternKind(patternKind),
          selectMatch(selectMatch), startOffset(startOffset)
    {
    }

    // Whether the other request asks for the same search: every field but
    // the start offset agrees. The viewer tells a repeated find from a new
    // one this way.
    bool IsSameSearch(const FindReplaceRequest& other) const
    {
        return findText == other.findText && replaceText == other.replaceText &&
               matchCase == other.matchCase && wholeWord == other.wholeWord &&
               searchUp == other.searchUp && searchHidden == other.searchHidden &&
               patternKind == other.patternKind && selectMatch == other.selectMatch;
    }

    WString findText;
    WString replaceText; // empty for a plain find
    bool matchCase = false;
    bool wholeWord = false; // a match touches no letter or digit on either side
    bool searchUp = false;  // backwards from the start offset
    // The dialog's "Search hidden text": carried along; no search reads it.
    bool searchHidden = false;
    uint32_t patternKind = FIND_PLAIN_TEXT;
    // Set: the receiver selects the match, moves its caret there and shows
    // it. Clear: it only reports where the match lies.
    bool selectMatch = false;
    // Where the search starts (characters for text, bytes for hex); -1 at the
    // receiver's caret. A receiver that finds a match writes its place here.
    int64_t startOffset = 0;
};
