// Keys go back where they were after a dialog closes.
//
// A dialog (run with exec(), a message box, a file dialog, or a modeless
// one such as Go To Offset) takes the keyboard from the window the user
// worked in. When it closes while it has the keys, that window must be the
// active one again with its focus widget focused: without a window manager
// to hand the focus back (and with some managers), X leaves the input focus
// on no window of the program, so keys still reach the document under the
// pointer while the program takes no window for active and ignores every
// shortcut.
//
// Installed once on the application (EnsureGuiMessageQueue does it); from
// then on each dialog window that shows remembers the active window and its
// focus widget, and gives the keys back to it when it hides while it is
// modal or the active window.
#pragma once

class QApplication;

void InstallDialogFocusReturn(QApplication* app);
