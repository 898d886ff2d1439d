// The error prompt as a message box: core code anywhere asks, the box shows
// on the GUI thread and the asking thread waits for the button. Box types as
// the Windows message box has them: the buttons in the low four bits
// (MB_OK ... MB_CANCELTRYCONTINUE), the icon above (MB_ICONERROR 0x10 ...),
// the default button above that. Without a GUI the core's non-interactive
// answer applies at once.
#pragma once

#include "base/ErrorPrompt.h"

class CQtErrorPrompt : public IErrorPrompt
{
public:
    int Ask(const ErrorPromptRequest& request) override;
};

// Shows the box on the calling (GUI) thread and answers the button pressed;
// a box closed without one answers Cancel where there is one, else the
// non-interactive answer. Addresses in the text show no password.
int ShowMessageBox(const ErrorPromptRequest& request);

// Makes the Qt prompt the process's error prompt (and the application's
// thread the GUI thread). Call on the GUI thread.
void InstallQtErrorPrompt();
