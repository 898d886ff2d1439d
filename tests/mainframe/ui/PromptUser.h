// A user at the questions the program asks (the password and login
// dialogs): it watches for them on the GUI thread, records each one as it
// shows (its class, caption, whether it is modal over the main window, how
// many such questions are open at once) and answers it with the next step
// of its script; without a step it leaves the question open.
//
//   PromptUser user;
//   user.Then(PromptUser::TypeAndEnter("SECRET"));
//   std::thread worker([&] { password = prompt.ReadPassword(); });
//   ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
#pragma once

#include "mainframe/ui/InputPasswordDlg.h"
#include "mainframe/ui/LoginDlg.h"
#include "platform/WindowMessages.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"
#include "tests/harness/QtTestHarness.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class PromptUser
{
public:
    using Step = std::function<void(CDialog&)>;

    struct Seen
    {
        std::string className;
        std::string title;
        bool modal = false;
        QWidget* parent = nullptr;
        std::string user;      // the login's user field
        bool userEnabled = false;
        bool masked = false;   // the password field hides what is typed
    };

    PromptUser()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(5);
    }

    void Then(Step step) { m_steps.push_back(std::move(step)); }

    // Types into the password field and presses Enter.
    static Step TypeAndEnter(const QString& password)
    {
        return [password](CDialog& dialog)
        {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            QTest::keyClicks(edit, password);
            QTest::keyClick(edit, Qt::Key_Return);
        };
    }
    // Sets the user field (a login) and types the password, then Enter.
    static Step Login(const QString& user, const QString& password)
    {
        return [user, password](CDialog& dialog)
        {
            if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("1124")))
                if (combo->isEnabled())
                    combo->setEditText(user);
            TypeAndEnter(password)(dialog);
        };
    }
    static Step Cancel()
    {
        return [](CDialog& dialog)
        {
            auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("2"));
            ASSERT_NE(cancel, nullptr);
            QTest::mouseClick(cancel, Qt::LeftButton);
        };
    }
    // Leaves the question open for a while, then acts.
    static Step After(int ms, Step step)
    {
        return [ms, step](CDialog& dialog)
        {
            QPointer<CDialog> alive(&dialog);
            QTest::qWait(ms);
            if (alive)
                step(*alive);
        };
    }

    std::vector<Seen> seen;
    // The most questions ever open at once.
    int maxOpen = 0;

    // The questions open now.
    static std::vector<CDialog*> OpenPrompts()
    {
        std::vector<CDialog*> open;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() &&
                (dynamic_cast<CInputPasswordDlg*>(w) || dynamic_cast<CLoginDlg*>(w)))
                open.push_back(dynamic_cast<CDialog*>(w));
        return open;
    }

private:
    void Poll()
    {
        if (m_busy)
            return;
        const std::vector<CDialog*> open = OpenPrompts();
        maxOpen = std::max(maxOpen, int(open.size()));
        for (CDialog* dialog : open)
        {
            if (m_handled.contains(dialog))
                continue;
            if (!QTest::qWaitForWindowExposed(dialog))
                continue;
            m_handled.push_back(dialog);
            Seen s;
            s.className = dynamic_cast<CInputPasswordDlg*>(dialog) ? "CInputPasswordDlg" : "CLoginDlg";
            s.title = dialog->windowTitle().toStdString();
            s.modal = dialog->isModal() || dialog->windowModality() != Qt::NonModal;
            s.parent = dialog->parentWidget();
            if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("1124")))
            {
                s.user = combo->currentText().toStdString();
                s.userEnabled = combo->isEnabled();
            }
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("1123")))
                s.masked = edit->echoMode() == QLineEdit::Password;
            seen.push_back(s);
            if (m_steps.empty())
                continue;
            Step step = std::move(m_steps.front());
            m_steps.pop_front();
            m_busy = true;
            step(*dialog);
            m_busy = false;
        }
        // Forget the closed ones (their addresses may come back).
        std::vector<QPointer<QObject>> still;
        for (const QPointer<QObject>& p : m_handled)
            if (p && static_cast<QWidget*>(p.data())->isVisible())
                still.push_back(p);
        m_handled.swap(still);
    }

    struct Handled : std::vector<QPointer<QObject>>
    {
        bool contains(QObject* o) const
        {
            for (const QPointer<QObject>& p : *this)
                if (p == o)
                    return true;
            return false;
        }
    };

    QTimer m_timer;
    std::deque<Step> m_steps;
    Handled m_handled;
    bool m_busy = false;
};

// The main window the questions show over: shown before each test, gone
// after it.
class PromptWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureGuiMessageQueue();
        m_frame = new CFrameWnd;
        m_frame->resize(640, 480);
        m_frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_frame.data()));
        SetMainWindowHandle(m_frame->m_hWnd);
    }
    void TearDown() override
    {
        SetMainWindowHandle(nullptr);
        if (m_frame)
        {
            m_frame->DestroyWindow();
            delete m_frame.data();
        }
        QCoreApplication::processEvents();
    }

    QPointer<CFrameWnd> m_frame;
};
