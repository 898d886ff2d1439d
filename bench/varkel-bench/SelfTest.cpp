/*
 * Checks a few string, UTF-8 and hash helpers in a row; once one check fails, the && chain skips
 * those after it.
 */
#include "base/Strings.h"
#include "base/SuperFastHash.h"
#include "bench/varkel-bench/Commands.h"
#include "platform/Utf8.h"

#include <cstdio>

int RunSelfTest(const std::vector<std::string>&)
{
    // 1126 / 1024 is 1.0996, so the expected 1.09 pins that the size is cut, not rounded.
    bool ok = FormatByteSize(1126) == u"1.09 KB";
    ok = ok && StrToInt(u"  -42") == -42;
    WString s = u"ПРИВЕТ";
    MakeLower(s);
    ok = ok && s == u"привет";
    ok = ok && WideToUtf8(Utf8ToWide("\xFF\xFE")) == "\xFF\xFE";
    ok = ok && SuperFastHash("abcd", 4) == 0x1CB7712Cu;
    std::puts(ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
