/*
 * Turns a Windows-style message box request into a QMessageBox and the pressed button back into
 * its ID code. Ask carries the request from the calling thread to the GUI thread, where
 * ShowMessageBox builds the box from the packed type value and runs it. The non-interactive answer
 * stands in when no box could be shown. InstallQtErrorPrompt must run before other code can reach
 * this prompt.
 */
#include "platform/ui/QtErrorPrompt.h"

#include "base/FtpUrl.h"
#include "base/LogManager.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <utility>
#include <vector>

namespace
{
QMessageBox::Icon IconOf(UINT type)
{
    // The type packs several choices into one number: 0x134 masked to its icon bits gives 0x30,
    // the warning icon, while its low four bits, 4, choose Yes and No.
    switch (type & MB_ICONMASK)
    {
    case MB_ICONERROR:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// The buttons of a box type, in order, with their answers.
std::vector<std::pair<QMessageBox::StandardButton, int>> ButtonsOf(UINT type)
{
    switch (type & MB_TYPEMASK)
    {
    case MB_OKCANCEL:
        return {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_ABORTRETRYIGNORE:
        return {{QMessageBox::Abort, IDABORT},
                {QMessageBox::Retry, IDRETRY},
                {QMessageBox::Ignore, IDIGNORE}};
    case MB_YESNOCANCEL:
        return {
            {QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_YESNO:
        return {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}};
    case MB_RETRYCANCEL:
        return {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}};
    case MB_CANCELTRYCONTINUE:
        // NoButton marks an answer for which Qt has no standard button; ShowMessageBox makes that
        // button with its own text.
        return {{QMessageBox::Cancel, IDCANCEL},
                {QMessageBox::NoButton, IDTRYAGAIN},
                {QMessageBox::NoButton, IDCONTINUE}};
    // MB_OK and any unlisted type end here, so the list is never empty.
    default:
        return {{QMessageBox::Ok, IDOK}};
    }
}

QWidget* OwnerOf(HWND parent)
{
    CWnd* wnd = CWnd::FromHandle(parent);
    // A handle that belongs to no CWnd falls back to the main window; without that one too, the
    // box has no parent.
    if (!wnd)
        wnd = CWnd::FromHandle(GetMainWindowHandle());
    return wnd ? wnd->GetWidget() : nullptr;
}
} // namespace

int ShowMessageBox(const ErrorPromptRequest& request)
{
    // Whatever a message names, no address in it shows its password.
    QMessageBox box(IconOf(request.type),
                    QString::fromStdU16String(StripUrlPassword(request.caption)),
                    QString::fromStdU16String(StripUrlPassword(request.text)),
                    QMessageBox::NoButton, OwnerOf(request.parent));
    // Answers are matched by button pointer, since Try Again and Continue share one role and could
    // not be told apart by it.
    std::vector<std::pair<QAbstractButton*, int>> answers;
    for (const auto& [standard, answer] : ButtonsOf(request.type))
    {
        QAbstractButton* button = nullptr;
        if (standard != QMessageBox::NoButton)
            button = box.addButton(standard);
        else
            button = box.addButton(answer == IDTRYAGAIN ? QObject::tr("&Try Again")
                                                        : QObject::tr("&Continue"),
                                   QMessageBox::AcceptRole);
        answers.emplace_back(button, answer);
    }
    // The default button's bits hold a zero-based index: 0x134 gives 0x100 >> 8 = 1, which is No
    // in a Yes/No box. An index past the last button is ignored.
    const size_t defaultIndex = (request.type & MB_DEFMASK) >> 8;
    if (defaultIndex < answers.size())
        if (auto* push = qobject_cast<QPushButton*>(answers[defaultIndex].first))
            box.setDefaultButton(push);
    box.exec();
    for (const auto& [button, answer] : answers)
        if (button == box.clickedButton())
            return answer;
    for (const auto& [button, answer] : answers)
        if (answer == IDCANCEL)
            return IDCANCEL;
    return GetNonInteractiveAnswer(request.type);
}

int CQtErrorPrompt::Ask(const ErrorPromptRequest& request)
{
    const int fallback = GetNonInteractiveAnswer(request.type);
    // Set only inside the call, it tells a real answer from the fallback, which can be the same
    // number.
    bool shown = false;
    const int answer = AskOnGuiThread(
        [&]
        {
            shown = true;
            return ShowMessageBox(request);
        },
        fallback);
    if (!shown)
        LogLine(request.caption + u": " + request.text, LOG_ERROR);
    return answer;
}

void InstallQtErrorPrompt()
{
    // Static because the prompt is installed by pointer and has to outlive this call.
    static CQtErrorPrompt prompt;
    EnsureGuiMessageQueue();
    SetErrorPrompt(&prompt);
}
