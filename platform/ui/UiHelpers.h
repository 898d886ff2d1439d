// Desktop helpers of the window side: the clipboard's text and an icon drawn
// into a picture. (GetMainWindowHandle is in platform/WindowMessages.h,
// the helpers that need no window in base/DesktopHelpers.h.)
#pragma once

#include "platform/WinTypes.h"

#include <QApplication>
#include <QColor>
#include <QImage>

class QIcon;

// The wait cursor over the whole program while the object lives.
class CWaitCursor
{
public:
    CWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~CWaitCursor() { QApplication::restoreOverrideCursor(); }
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;
};

// Replaces the clipboard's content with the text; GUI thread.
bool SetClipboardText(const WString& text);
// The clipboard's text (whatever encoding it was offered in); empty when it
// holds none.
WString GetClipboardText();

// A width x height picture filled with the colour, the icon drawn over it
// stretched to the whole picture.
QImage IconToBitmap(const QIcon& icon, int width, int height, const QColor& background);
