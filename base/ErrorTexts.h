// The error box of a failed system call: it names the path, the call, the
// error code and the system's text for it, and asks the error prompt
// (ErrorPrompt.h) for the button pressed.
//
//   caption  "DeleteFile Error"
//   text     "/dir/f.txt: DeleteFile failed with error 13: Permission denied"
//
// A password inside an address shown in the box is replaced by "***".
#pragma once

#include "base/ErrorPrompt.h"
#include "platform/WinTypes.h"

// The system's text for an errno value; empty when it has none.
WString GetSystemErrorText(int code);

// "%s: %s failed with error %d: %s" filled with the shown path, the call,
// the code and the system's text.
WString FormatApiErrorText(const WString& operation, int code, const WString& path);
// The call name followed by " Error".
WString FormatApiErrorCaption(const WString& operation);

// Asks the error prompt with that text and caption and the box type as
// given (MB_OK | MB_ICONERROR, MB_ABORTRETRYIGNORE | MB_ICONERROR,
// MB_RETRYCANCEL | MB_ICONERROR); answers the button (IDOK, IDCANCEL,
// IDABORT, IDRETRY, IDIGNORE...).
int ShowApiErrorBox(const WString& operation, int code, const WString& path, HWND parent,
                    UINT type);
// The same box; the file operations ask through this one.
int AskApiErrorAction(const WString& operation, int code, const WString& path, HWND parent,
                      UINT type);
