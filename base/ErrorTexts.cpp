#include "base/ErrorTexts.h"

#include "base/FilePaths.h"
#include "base/FtpUrl.h"
#include "base/Strings.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"

WString GetSystemErrorText(int code)
{
    return Utf8ToWide(GetErrnoText(code));
}

namespace
{
WString ShownPath(const WString& path)
{
    WString shown = path;
    StripLongPathPrefix(shown);
    return RedactUrlPassword(shown);
}
} // namespace

WString FormatApiErrorText(const WString& operation, int code, const WString& path)
{
    return ShownPath(path) + u": " + operation + u" failed with error " + IntToStr(code) + u": " +
           GetSystemErrorText(code);
}

WString FormatApiErrorCaption(const WString& operation)
{
    return operation + u" Error";
}

int ShowApiErrorBox(const WString& operation, int code, const WString& path, HWND parent, UINT type)
{
    ErrorPromptRequest request;
    request.text = FormatApiErrorText(operation, code, path);
    request.caption = FormatApiErrorCaption(operation);
    request.type = type;
    request.parent = parent;
    request.operation = operation;
    request.code = code;
    request.path = ShownPath(path);
    return GetErrorPrompt().Ask(request);
}

int AskApiErrorAction(const WString& operation, int code, const WString& path, HWND parent,
                      UINT type)
{
    return ShowApiErrorBox(operation, code, path, parent, type);
}
