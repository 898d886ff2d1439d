// Every message box of the program: the application's name as caption, an
// icon chosen by the buttons when the caller names none, and the header
// convention: a prompt "Caption<separator>Body" (the separator is string
// 1015, five line feeds in English) shows "Caption" as the title and "Body"
// as the text.
#pragma once

#include "platform/WinTypes.h"

class CWinApp;

// Splits the prompt at the first separator; false (and the prompt as text)
// when there is none. The separator's own length is skipped, so a
// translated separator of any length leaves a clean body.
bool SplitMessageBoxHeader(const WString& prompt, const WString& separator, WString& caption,
                           WString& text);

// The type with the icon a box of its buttons gets when none is named: OK
// and OK/Cancel an exclamation, Yes/No and Yes/No/Cancel a question.
UINT WithDefaultMessageBoxIcon(UINT type);

// The caption of the program's boxes: the application's name, else the
// executable's path.
WString GetAppMessageBoxCaption(CWinApp* app);

// Shows the box owned by the application's main window (or without an
// owner) on the GUI thread and answers the button chosen. app may be null:
// the caption is then the executable's path.
int ShowAppMessageBoxWithHeader(CWinApp* app, const WString& prompt, UINT type, UINT helpId);
