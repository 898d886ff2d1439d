// The description of a font as the settings keep it: the fields of the
// Windows LOGFONTW record, in its order. The viewers turn it into a font of
// the toolkit; core code only stores and compares it.
#pragma once

#include "platform/WinTypes.h"

// Characters of the face name, its terminating zero included.
constexpr size_t LF_FACESIZE = 32;

struct LOGFONTW
{
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    // Always ends with a zero character.
    WChar lfFaceName[LF_FACESIZE] = {};
};
