/*
 * Builds the escaped copy only on demand: an empty result means no control character has turned up
 * yet, so text without one is returned as passed.
 */
#include "base/OneLineText.h"

WString OneLineText(WString text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    WString shown;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const WChar c = text[i];
        if (c >= 0x20 && c != 0x7F)
        {
            if (!shown.empty())
                shown += c;
            continue;
        }
        // Copied only once a character needs its escape.
        if (shown.empty())
            shown = text.substr(0, i);
        switch (c)
        {
        case u'\n': shown += u"\\n"; break;
        case u'\r': shown += u"\\r"; break;
        case u'\t': shown += u"\\t"; break;
        // Two digits are enough, since only codes below 0x20 and 0x7F get here.
        default:
            shown += u"\\x";
            shown += WChar(kHex[(c >> 4) & 0xF]);
            shown += WChar(kHex[c & 0xF]);
        }
    }
    return shown.empty() ? text : shown;
}
