/*
 * Puts error questions to the user through Qt message boxes and checks the answer that reaches the
 * asking thread. BoxAnswerer plays the user: it presses a chosen button and keeps what the box
 * showed. The installed prompt and the GUI thread's registration are shared by the whole process,
 * so tests that install the prompt remove it at their end, and the test that detaches the GUI
 * thread attaches it again.
 */
#include "base/ErrorTexts.h"
#include "base/LogManager.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/QtErrorPrompt.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/QtTestHarness.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(QtErrorPrompt, AWorkersQuestionIsAnsweredByTheUsersKey)
{
    InstallQtErrorPrompt();
    struct Case
    {
        UINT type;
        QMessageBox::StandardButton press;
        int answer;
        QMessageBox::Icon icon;
        int buttons;
    };
    // The type packs buttons and icon: 0x12 is 0x10 for the error icon plus 2 for Abort, Retry and
    // Ignore, hence three buttons; 21 is decimal, that is 0x15, with 5 for Retry and Cancel, hence
    // two.
    const Case cases[] = {
        {0x12, QMessageBox::Retry, IDRETRY, QMessageBox::Critical, 3},
        {0x12, QMessageBox::Ignore, IDIGNORE, QMessageBox::Critical, 3},
        {0x10, QMessageBox::Ok, IDOK, QMessageBox::Critical, 1},
        {21, QMessageBox::Cancel, IDCANCEL, QMessageBox::Critical, 2},
        {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes, IDYES, QMessageBox::Question, 2},
    };
    bool first = true;
    for (const Case& c : cases)
    {
        BoxAnswerer answerer(c.press, first ? QStringLiteral("framework-error-box") : QString());
        first = false;
        std::atomic<int> answer{0};
        std::atomic<bool> finished{false};
        std::thread worker(
            [&]
            {
                answer = ShowApiErrorBox(u"DeleteFile", 13, u"/data/locked.txt", nullptr, c.type);
                // Set after the answer, so once the wait sees true the answer is already stored.
                finished = true;
            });
        // The GUI thread may even wait for the worker without limit: the
        // box is shown while it waits.
        EXPECT_TRUE(WaitServingGuiCalls([&] { return finished.load(); }, 30000));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer) << c.type;
        // The title follows from the API name, the text from the path and error 13, which is
        // EACCES on Linux.
        EXPECT_EQ(answerer.title, QStringLiteral("Cannot delete"));
        EXPECT_TRUE(answerer.text.startsWith(
            QStringLiteral("Cannot delete '/data/locked.txt': Permission denied")))
            << answerer.text.toStdString();
        EXPECT_EQ(answerer.icon, c.icon);
        EXPECT_EQ(answerer.buttons.size(), c.buttons);
    }
    SetErrorPrompt(nullptr);
}

// Whatever a message names, the box shows no address's password.
TEST(QtErrorPrompt, AMessageBoxShowsNoPassword)
{
    BoxAnswerer answerer(QMessageBox::Ok, QStringLiteral("box-without-password"));
    ErrorPromptRequest request;
    // The first password itself holds '/' and '@', so the cut has to run to the last '@' before
    // the host.
    request.text = u"Cannot find 'smb://DOM;bob:Pa/ss@w0rd@h/share' nor 'ftp://alice:S3cret@h/'.";
    request.caption = u"ftp://alice:S3cret@h/";
    request.type = MB_OK | MB_ICONERROR;
    EXPECT_EQ(ShowMessageBox(request), IDOK);
    EXPECT_EQ(answerer.text,
              QStringLiteral("Cannot find 'smb://DOM;bob@h/share' nor 'ftp://alice@h/'."));
    EXPECT_EQ(answerer.title, QStringLiteral("ftp://alice@h/"));
}

TEST(QtErrorPrompt, WithoutAGuiTheCoreAnswerComesAtOnce)
{
    InstallQtErrorPrompt();
    DetachGuiThread();
    ErrorPromptRequest request;
    request.caption = u"RemoveDirectory Error";
    request.text = u"gone";
    request.type = MB_ABORTRETRYIGNORE | MB_ICONERROR;
    std::atomic<int> answer{0};
    std::thread worker([&] { answer = GetErrorPrompt().Ask(request); });
    worker.join();
    EXPECT_EQ(answer.load(), IDABORT);
    // With no GUI thread the callable is not run and the fallback 2 comes back; after the queue is
    // made again below, the same call gives 1.
    EXPECT_EQ(AskOnGuiThread([] { return 1; }, 2), 2);
    EXPECT_FALSE(HasGuiThread());
    EnsureGuiMessageQueue();
    EXPECT_TRUE(IsGuiThread());
    EXPECT_EQ(AskOnGuiThread([] { return 1; }, 2), 1);
    SetErrorPrompt(nullptr);
}
