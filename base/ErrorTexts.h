// The error box of a failed system call: it says in words what failed, on
// which file, and the system's reason, and asks the error prompt
// (ErrorPrompt.h) for the button pressed. The call's name and the error
// number go to the log only.
//
//   caption  "Cannot delete"
//   text     "Cannot delete '/dir/f.txt': Permission denied"
//   log      "/dir/f.txt: DeleteFile failed with error 13: Permission denied"
//
// A password inside an address shown in the box or the log is replaced by
// "***" (the log leaves it out).
#pragma once

#include "base/ErrorPrompt.h"
#include "platform/WinTypes.h"

// The system's text for an errno value; empty when it has none.
WString GetSystemErrorText(int code);

// What failed in words, the path (and the target, when the call has one,
// as a move does) in quotes and the system's reason: "Cannot move 'a.txt'
// to 'b/a.txt': File exists". A call without words of its own reads
// "'<path>': <call> failed: <reason>"; the number shows only where the
// system has no text for it.
WString FormatApiErrorText(const WString& operation, int code, const WString& path,
                           const WString& target = WString());
// The box's title: the words without the path ("Cannot move").
WString FormatApiErrorCaption(const WString& operation);
// The log's line: "%s: %s failed with error %d: %s" filled with the shown
// path, the call, the code and the system's text (" -> <target>" after the
// path when there is one).
WString FormatApiErrorLogText(const WString& operation, int code, const WString& path,
                              const WString& target = WString());

// Asks the error prompt with that text and caption and the box type as
// given (MB_OK | MB_ICONERROR, MB_ABORTRETRYIGNORE | MB_ICONERROR,
// MB_RETRYCANCEL | MB_ICONERROR); answers the button (IDOK, IDCANCEL,
// IDABORT, IDRETRY, IDIGNORE...).
// The log gets the numbered line first.
int ShowApiErrorBox(const WString& operation, int code, const WString& path, HWND parent,
                    UINT type, const WString& target = WString());
// The same box; the file operations ask through this one.
int AskApiErrorAction(const WString& operation, int code, const WString& path, HWND parent,
                      UINT type, const WString& target = WString());
