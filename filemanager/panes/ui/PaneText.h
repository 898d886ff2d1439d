// Texts between the rules (UTF-16 WStrings) and the widgets (QStrings), and
// the one-line form a bar or pane draws.
#pragma once

#include "base/OneLineText.h"
#include "platform/WinTypes.h"

#include <QString>

inline QString PaneQString(const WString& text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

inline WString PaneWString(const QString& text)
{
    return WString(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

// A name holding line breaks is drawn on one line (OneLineText).
inline QString PaneOneLine(const QString& text)
{
    return PaneQString(OneLineText(PaneWString(text)));
}
