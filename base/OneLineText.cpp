#include "base/OneLineText.h"

WString OneLineText(WString text)
{
    for (WChar& c : text)
        if (c < 0x20)
            c = WChar(0x2400 + c);
        else if (c == 0x7F)
            c = WChar(0x2421);
    return text;
}
