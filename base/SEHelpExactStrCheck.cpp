#include "base/SEHelpExactStrCheck.h"

bool SetupExactStrCheck(SEHelpExactStrCheck& checker, const FindReplaceRequest& request)
{
    if (request.patternKind != FIND_HEX_DIGITS)
        return checker.SetPattern(request.findText.data(), request.findText.size(),
                                  request.matchCase, request.wholeWord, request.patternKind);
    // Digits are typed in groups ("59 5A 5B", as the hex editor shows
    // bytes): blanks and line breaks between them separate nothing.
    WString hex;
    hex.reserve(request.findText.size());
    for (WChar c : request.findText)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n')
            hex.push_back(c);
    size_t size = hex.size() / 2 + hex.size() % 2;
    std::vector<uint16_t> bytes(size);
    if (!HexStrToBytes(hex, bytes.data(), size))
        return false;
    WString units(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    // Byte values are matched exactly: folding them as letters would make a
    // search for 41 also stop at 61.
    return checker.SetPattern(units.data(), units.size(), true, request.wholeWord,
                              SEHelpExactStrCheck::MODE_PLAIN);
}
