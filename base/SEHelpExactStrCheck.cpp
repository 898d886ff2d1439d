#include "base/SEHelpExactStrCheck.h"

bool SetupExactStrCheck(SEHelpExactStrCheck& checker, const FindReplaceRequest& request)
{
    if (request.patternKind != FIND_HEX_DIGITS)
        return checker.SetPattern(request.findText.data(), request.findText.size(),
                                  request.matchCase, request.wholeWord, request.patternKind);
    const WString& hex = request.findText;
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
