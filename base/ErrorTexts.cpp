/*
 * Turns a failed system call into a box text, a box title and a log line, and puts the question to
 * the process-wide prompt. Text and title look the call's name up in the same table, so they agree
 * on the words, while the log line keeps the raw name and number. Paths are cleaned of the
 * long-path prefix and of URL passwords before they go into a message. Nothing here keeps state
 * between calls.
 */
#include "base/ErrorTexts.h"

#include "base/FilePaths.h"
#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"

WString GetSystemErrorText(int code)
{
    return Utf8ToWide(GetErrnoText(code));
}

namespace
{
// Works on a copy because StripLongPathPrefix edits its argument in place.
WString ShownPath(const WString& path)
{
    WString shown = path;
    StripLongPathPrefix(shown);
    return RedactUrlPassword(shown);
}

// The words for a call, by the call's name without its "Ex" or "W" ending.
struct CallWords
{
    const char16_t* call;
    const char16_t* words;
};
// Entry order does not matter, because WordsFor accepts a name only when it ends right after the
// call or its ending. The words have to read on into a quoted path and also stand alone as the
// box's title.
constexpr CallWords kCallWords[] = {
    {u"MoveFile", u"Cannot move"},
    {u"CopyFile", u"Cannot copy"},
    {u"DeleteFile", u"Cannot delete"},
    {u"RemoveDirectory", u"Cannot remove the folder"},
    {u"CreateDirectory", u"Cannot create the folder"},
    {u"CreateFile", u"Cannot open"},
    {u"ReadFile", u"Cannot read"},
    {u"NtReadFile", u"Cannot read"},
    {u"pread", u"Cannot read"},
    {u"smbc_read", u"Cannot read"},
    {u"WriteFile", u"Cannot write"},
    {u"NtWriteFile", u"Cannot write"},
    {u"FlushFileBuffers", u"Cannot write to the disk"},
    {u"CloseHandle", u"Cannot close"},
    {u"SetEndOfFile", u"Cannot set the size of"},
    {u"SetFilePointer", u"Cannot seek in"},
    {u"SetFileAttributes", u"Cannot change the attributes of"},
    {u"GetFileAttributes", u"Cannot read the attributes of"},
    {u"SetFileTime", u"Cannot set the times of"},
    {u"FindFirstFile", u"Cannot list"},
    {u"FindNextFile", u"Cannot list"},
};

// The words for the operation and what follows the call's name in it
// ("ReadFile unexpected read bytes": " unexpected read bytes"); null words
// for a call the table does not know.
const char16_t* WordsFor(const WString& operation, WString& rest)
{
    for (const CallWords& entry : kCallWords)
    {
        const WStringView call(entry.call);
        if (!WStringView(operation).starts_with(call))
            continue;
        WStringView tail = WStringView(operation).substr(call.size());
        // An ending counts only at the end of the name or before a space: "MoveFileExW" leaves an
        // empty tail, and "ReadFileEx failed" leaves " failed".
        for (const WStringView ending : {WStringView(u"ExW"), WStringView(u"Ex"), WStringView(u"W")})
            if (tail.starts_with(ending) && (tail.size() == ending.size() || tail[ending.size()] == u' '))
            {
                tail.remove_prefix(ending.size());
                break;
            }
        // Letters left over mean a different, longer name: "CreateFileMapping" leaves "Mapping"
        // and must not be worded as "CreateFile".
        if (!tail.empty() && tail.front() != u' ')
            continue;
        // Written only on a match, so a caller may use it only when the returned words are not
        // null.
        rest = WString(tail);
        return entry.words;
    }
    return nullptr;
}

// The system's reason; the number where it has no text, and the rest of the
// operation's name where there is no error number (a short read).
WString Reason(int code, const WString& rest)
{
    // With code 0, "ReadFile unexpected read bytes" on a.txt ends up as "Cannot read 'a.txt':
    // unexpected read bytes".
    if (code == 0)
    {
        WString trimmed = rest;
        while (!trimmed.empty() && trimmed.front() == u' ')
            trimmed.erase(0, 1);
        return trimmed.empty() ? WString(u"unknown error") : trimmed;
    }
    const WString text = GetSystemErrorText(code);
    return text.empty() ? u"error " + IntToStr(code) : text;
}
} // namespace

WString FormatApiErrorText(const WString& operation, int code, const WString& path,
                           const WString& target)
{
    WString rest;
    const char16_t* words = WordsFor(operation, rest);
    WString text;
    if (words)
        text = WString(words) + u" '" + ShownPath(path) + u"'";
    else
        text = u"'" + ShownPath(path) + u"': " + operation + u" failed";
    if (!target.empty())
        text += u" to '" + ShownPath(target) + u"'";
    // A call without words already has its whole operation in the text, so no rest is passed on
    // and code 0 then ends in "unknown error".
    return text + u": " + Reason(code, words ? rest : WString());
}

WString FormatApiErrorCaption(const WString& operation)
{
    WString rest;
    const char16_t* words = WordsFor(operation, rest);
    return words ? WString(words) : operation + u" failed";
}

WString FormatApiErrorLogText(const WString& operation, int code, const WString& path,
                              const WString& target)
{
    auto logged = [](const WString& path)
    {
        WString shown = path;
        StripLongPathPrefix(shown);
        return StripUrlPassword(shown);
    };
    // The operation goes in whole, with its ending and rest. A move reads "a -> b: MoveFile failed
    // with error 13: Permission denied".
    return logged(path) + (target.empty() ? WString() : u" -> " + logged(target)) + u": " +
           operation + u" failed with error " + IntToStr(code) + u": " + GetSystemErrorText(code);
}

int ShowApiErrorBox(const WString& operation, int code, const WString& path, HWND parent, UINT type,
                    const WString& target)
{
    // Logged before asking, since Ask may block until the user answers and the failure should be
    // on record by then.
    LogLine(FormatApiErrorLogText(operation, code, path, target), LOG_ERROR);
    ErrorPromptRequest request;
    request.text = FormatApiErrorText(operation, code, path, target);
    request.caption = FormatApiErrorCaption(operation);
    request.type = type;
    request.parent = parent;
    request.operation = operation;
    request.code = code;
    // The prompt gets the path already redacted. The target has no field of its own and reaches
    // the prompt only inside the text.
    request.path = ShownPath(path);
    return GetErrorPrompt().Ask(request);
}

int AskApiErrorAction(const WString& operation, int code, const WString& path, HWND parent,
                      UINT type, const WString& target)
{
    return ShowApiErrorBox(operation, code, path, parent, type, target);
}
