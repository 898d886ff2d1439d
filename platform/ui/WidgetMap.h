// The widget map: a plain-text picture of what every visible window shows,
// one line per widget (its class, object name, place on the screen, state
// and the text it shows), with the visible rows of item views, the tabs of
// tab bars, the sections of headers and the actions of menus and menu bars.
//
// It is what an accessibility client would read, written to a file so that
// the end-to-end tests, which drive the real program with X events, can
// find where to click and check what a window shows without reading pixels.
// The program writes it only when started with VARKEL_WIDGET_MAP naming the
// file: InstallWidgetMapFromEnvironment() then rewrites that file (to a
// temporary name, then renamed) when the picture changes, looking often
// right after input and less often while nothing changes.
//
// Line format, fields separated by tabs:
//   depth  kind  class  objectName  x,y,w,h  flags  text
// kind is "widget", "window", "row", "cell", "section", "tab", "action" or
// "selection" (the selected text of a custom-drawn control that tells it);
// flags letters: F focus, D disabled, C checked, S selected, A active tab or
// current item, "^"/"v" a header's sort order.
#pragma once

#include <QString>

class QWidget;

// The picture of every visible top-level window, as the file holds it.
QString DescribeVisibleWidgets();

// Starts the periodic writer when VARKEL_WIDGET_MAP is set; does nothing
// otherwise. Call once, after the QApplication exists.
void InstallWidgetMapFromEnvironment();
