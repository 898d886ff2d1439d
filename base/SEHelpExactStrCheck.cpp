#include "base/SEHelpExactStrCheck.h"

bool SetupExactStrCheck(SEHelpExactStrCheck& checker, const FindReplaceRequest& request)
{
    if (request.m_patternKind != FIND_HEX_DIGITS)
        return checker.SetPattern(request.m_findText.data(), request.m_findText.size(),
                                  request.m_matchCase, request.m_wholeWord, request.m_patternKind);
    const WString& hex = request.m_findText;
    size_t size = hex.size() / 2 + hex.size() % 2;
    std::vector<uint16_t> bytes(size);
    if (!HexStrToBytes(hex, bytes.data(), size))
        return false;
    WString units(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    // Byte values are matched exactly: folding them as letters would make a
    // search for 41 also stop at 61.
    return checker.SetPattern(units.data(), units.size(), true, request.m_wholeWord,
                              SEHelpExactStrCheck::MODE_PLAIN);
}
