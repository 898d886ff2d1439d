/*
 * Builds one message box request from a prompt and a button type, then shows it on the GUI thread.
 * The icon is settled first, since the finished type also selects the non-interactive answer. The
 * caption starts as the default, and the split replaces it only when the prompt carries a header.
 */
#include "app/ui/AppMessageBox.h"

#include "app/core/AppStringTable.h"
#include "base/ErrorPrompt.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/QtErrorPrompt.h"
#include "platform/ui/WinApp.h"
#include "platform/ui/Wnd.h"

#include <QCoreApplication>

bool SplitMessageBoxHeader(const WString& prompt, const WString& separator, WString& caption,
                           WString& text)
{
    // An empty separator would match at position 0 and blank every caption, so it counts as not
    // found.
    const size_t at = separator.empty() ? WString::npos : prompt.find(separator);
    if (at == WString::npos)
    {
        // The caption stays untouched here, which keeps the default the caller put in it.
        text = prompt;
        return false;
    }
    caption = prompt.substr(0, at);
    // With "Disk" before five line feeds, at is 4 and the text starts at 9.
    text = prompt.substr(at + separator.size());
    return true;
}

UINT WithDefaultMessageBoxIcon(UINT type)
{
    if (type & MB_ICONMASK)
        return type;
    switch (type & MB_TYPEMASK)
    {
    case MB_OK:
    case MB_OKCANCEL:
        return type | MB_ICONEXCLAMATION;
    case MB_YESNOCANCEL:
    case MB_YESNO:
        return type | MB_ICONQUESTION;
    default:
        return type;
    }
}

WString GetAppMessageBoxCaption(CWinApp* app)
{
    if (app && !app->m_pszAppName.empty())
        return app->m_pszAppName;
    return QCoreApplication::applicationFilePath().toStdU16String();
}

int ShowAppMessageBoxWithHeader(CWinApp* app, const WString& prompt, UINT type, UINT /*helpId*/)
{
    // There is no help system to point at: the help id changes nothing.
    ErrorPromptRequest request;
    request.type = WithDefaultMessageBoxIcon(type);
    request.caption = GetAppMessageBoxCaption(app);
    const WString separator =
        CAppStringTable::GetInstance().GetString(1015, u"IDS_MESSAGEBOX_HEADER_SEPARATOR");
    SplitMessageBoxHeader(prompt, separator, request.caption, request.text);
    request.parent = GetMainWindowHandle();
    return AskOnGuiThread([&] { return ShowMessageBox(request); },
                          GetNonInteractiveAnswer(request.type));
}
