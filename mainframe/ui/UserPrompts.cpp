#include "mainframe/ui/UserPrompts.h"

#include "app/core/AppStringTable.h"
#include "platform/WindowMessages.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/Wnd.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// How often a waiting question looks at its stop check.
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr int kPollMs = 20;

// Taken by a thread other than the GUI thread from the moment its question
// gets its turn until it is answered. A flag under a plain mutex rather than
// a timed mutex: the thread checker does not see the timed mutex's locks and
// reports every unlock.
std::mutex g_turnLock;
std::condition_variable g_turnFree;
bool g_turnTaken = false;

// Waits for the turn, looking at the stop check meanwhile; false (without
// the turn) once it says stop.
bool TakeTurn(const PromptStopCheck& stopped)
{
    std::unique_lock lock(g_turnLock);
    while (g_turnTaken)
    {
        if (IsPromptStopped(stopped))
            return false;
        g_turnFree.wait_for(lock, kPoll);
    }
    g_turnTaken = true;
    return true;
}

void GiveTurnBack()
{
    {
        std::lock_guard lock(g_turnLock);
        g_turnTaken = false;
    }
    g_turnFree.notify_one();
}

// Questions open now; GUI thread only.
int g_open = 0;

enum class Turn
{
    Ran,
    Busy,
    Declined,
};

Turn AskOnce(const PromptStopCheck& stopped, const std::function<void()>& ask)
{
    return AskOnGuiThread(
        [&]
        {
            if (IsPromptStopped(stopped))
                return Turn::Declined;
            // Another question is open and this call was served inside its
            // loop: opening now would stack the dialogs.
            if (g_open > 0)
                return Turn::Busy;
            ++g_open;
            struct Close
            {
                ~Close() { --g_open; }
            } close;
            ask();
            return Turn::Ran;
        },
        Turn::Declined);
}
} // namespace

bool AskUserInTurn(const PromptStopCheck& stopped, const std::function<void()>& ask)
{
    EnsureGuiMessageQueue();
    if (IsGuiThread())
        return AskOnce(stopped, ask) == Turn::Ran;
    if (!TakeTurn(stopped))
        return false;
    struct HeldTurn
    {
        ~HeldTurn() { GiveTurnBack(); }
    } held;
    for (;;)
    {
        const Turn outcome = AskOnce(stopped, ask);
        if (outcome != Turn::Busy)
            return outcome == Turn::Ran;
        // The GUI thread's own question is open: wait until it is answered.
        std::this_thread::sleep_for(kPoll);
        if (IsPromptStopped(stopped))
            return false;
    }
}

QWidget* GetPromptParent()
{
    CWnd* main = CWnd::FromHandle(GetMainWindowHandle());
    return main ? main->GetWidget() : nullptr;
}

int RunPromptDialog(const QPointer<CDialog>& dialog, const PromptStopCheck& stopped)
{
    if (!dialog)
        return IDCANCEL;
    // The main window may be destroyed, or only lose its handle, while the
    // question is open: either way nobody is left to answer over it.
    QPointer<QWidget> owner = dialog->parentWidget();
    const bool owned = owner;
    const CWnd* ownerWnd = owner ? CWnd::FromWidget(owner) : nullptr;
    const HWND ownerHandle = ownerWnd ? ownerWnd->m_hWnd : nullptr;
    CDialog* const target = dialog;
    QTimer watch;
    watch.setInterval(kPollMs);
    QObject::connect(&watch, &QTimer::timeout, target,
                     [&, target]
                     {
                         if (IsPromptStopped(stopped) || (owned && !owner) ||
                             (ownerHandle && !IsWindow(ownerHandle)))
                             target->reject();
                     });
    watch.start();
    dialog->setWindowModality(Qt::ApplicationModal);
    const int result = dialog->DoModal();
    if (!dialog)
        return IDCANCEL;
    return result == QDialog::Rejected ? IDCANCEL : result;
}

int GetOpenPromptCount()
{
    return g_open;
}

void TranslatePromptText(QWidget* widget, const WChar* key)
{
    auto* label = qobject_cast<QLabel*>(widget);
    auto* button = qobject_cast<QAbstractButton*>(widget);
    const QString current = label ? label->text() : button ? button->text() : widget->windowTitle();
    const QString text = QString::fromStdU16String(
        CAppStringTable::GetInstance().GetStringDef(key, current.toStdU16String()));
    if (label)
        label->setText(text);
    else if (button)
        button->setText(text);
    else
        widget->setWindowTitle(text);
}

void AddPromptButtons(CDialog* dialog, QBoxLayout* row, QPushButton*& ok, QPushButton*& cancel)
{
    ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("2"));
    cancel->setAutoDefault(false);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->accept(); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
}

WString TakeEditText(QLineEdit* edit)
{
    QString text = edit->text();
    // The edit lets go of its text (and its undo history); the copy here is
    // then the only one of that buffer, which is wiped in place.
    edit->clear();
    WString taken = text.toStdU16String();
    if (!text.isEmpty() && !text.isDetached())
        text = QString();
    if (!text.isEmpty())
        explicit_bzero(text.data(), size_t(text.size()) * sizeof(QChar));
    return taken;
}
