// The e-mail composer window inside the main window, offscreen, driven with
// keys and clicks; its file dialogs and message boxes answered as a user
// would, its messages sent to a mail server on 127.0.0.1.
#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "email/XvrSMTPConnection.h"
#include "email/ui/EmailsConfiguration.h"
#include "email/ui/EmailsSend2Dlg.h"
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "platform/CommandIds.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/Ids.h"
#include "platform/TlsSocket.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/QtErrorPrompt.h"
#include "platform/ui/WinApp.h"
#include "table/view/ViewTableViewer.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/Command.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TempTree.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Runs the program's main window and works its e-mail composer as a user would, through key
// presses, clicks and menu commands. The fixture builds the application object, document manager
// and frame for each test, and the helpers reach the composer's controls by number. A modal window
// holds up the click that opened it, so its answer has to be armed beforehand and is given by a
// timer inside that window's own event loop. Results are read from the controls, the document's
// modified mark, the program options, saved files and the mails a local server received. The
// program options are shared by the whole process and are reset before and after each test.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Answers the next modal window (message box, file dialog, configuration
// dialog) with `answer` once it shows; records what a box said.
class NextModal
{
public:
    // Must be constructed before the action that opens the window, because that call returns after
    // the window has closed. The connection ends with m_timer, a member, so the captured `this` is
    // not used after the object is gone.
    explicit NextModal(std::function<void(QWidget*)> answer) : m_answer(std::move(answer))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start(10);
    }
    bool Seen() const { return m_seen; }
    QString text; // a message box's text
    QPointer<QWidget> answered;

private:
    // Looks every 10 ms for a visible modal window. The first one found is the one answered; after
    // that the object does nothing more.
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the answer runs: the answer may open a further window with an event loop
        // of its own, and a running timer would answer that one too.
        m_timer.stop();
        m_seen = true;
        // A QPointer turns null when the window is destroyed, which ClickAnswering uses to see
        // that the window is gone.
        answered = modal;
        // Read before the answer, since the answer closes the box.
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        m_answer(modal);
    }

    std::function<void(QWidget*)> m_answer;
    QTimer m_timer;
    bool m_seen = false;
};

// A message box's button pressed with the keyboard.
std::function<void(QWidget*)> Press(QMessageBox::StandardButton button)
{
    return [button](QWidget* w)
    {
        // With another kind of window or a missing button the ASSERT leaves just this lambda. The
        // failure is recorded and nothing is pressed.
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        QAbstractButton* b = box->button(button);
        ASSERT_NE(b, nullptr);
        b->setFocus();
        // Space presses the button that has the focus, so the box closes the way it does for a
        // keyboard user.
        QTest::keyClick(b, Qt::Key_Space);
    };
}

// A file name typed into our file dialog and Enter pressed; records the
// dialog's filters. An empty name cancels.
std::function<void(QWidget*)> TypeFileName(const std::string& path, QStringList* filters = nullptr)
{
    // Runs later, when the dialog shows. The path is captured by value, but `filters` is a pointer
    // and has to stay valid until then.
    return [path, filters](QWidget* w)
    {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        if (filters)
            *filters = dialog->nameFilters();
        // The name Qt gives the input line of its own file dialog. A dialog without it is
        // cancelled below, so the test fails on its checks instead of hanging.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (path.empty() || !name)
        {
            dialog->reject();
            return;
        }
        // Put in whole (typing it opens the completer's list, which takes
        // the Enter), then Enter as the user presses it.
        name->setFocus();
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
    };
}

// Carries out pending deleteLater calls, which processEvents alone may leave waiting. It goes
// round three times because a deleted window can post further deletions or events.
void FlushDeletes()
{
    for (int i = 0; i < 3; ++i)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

class EmailComposerWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallQtErrorPrompt();
        m_app.m_pDocManager = new CVarkelDocManager;
        AddVarkelDocTemplates(*m_app.m_pDocManager);
        CProgramOptions& o = CProgramOptions::GetInstance();
        // Starts from the defaults, so nothing an earlier test or a stored setting left behind
        // decides the result. The e-mail settings below are then set one by one.
        o.ApplyDefaults();
        o.m_strEmailsConfigAddress = u"me@example.org";
        o.m_strEmailsConfigName.clear();
        // No mail server is set at first. MissingSettingsOpenTheConfigurationAndSendNothing relies
        // on this; tests that send call UseServer.
        o.m_strEmailsConfigHost.clear();
        o.m_bEmailsConfigDnsLookup = 0;
        o.m_bEmailsConfigHtml = 0;
        o.m_bEmailsConfigMime = 0;
        o.m_nEmailsConfigPort = 25;
        m_pFrame = CreateMainFrame();
        ASSERT_TRUE(m_pFrame->LoadFrame(IDR_MAINFRAME));
        m_pFrame->m_bStartingUp = 0;
        m_app.m_pMainWnd = m_pFrame;
        m_pFrame->resize(1000, 760);
        m_pFrame->show();
        // Keys and focus need a window that is really shown, so the tests wait for it here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pFrame));
    }

    void TearDown() override
    {
        // The order matters: documents close while their frame still stands, then the frame goes,
        // then the application drops its pointer to it, and last the deferred deletions run while
        // m_app still exists.
        m_app.CloseAllDocuments(true);
        if (m_pFrame && m_pFrame->m_hWnd)
            m_pFrame->DestroyWindow();
        m_app.m_pMainWnd = nullptr;
        FlushDeletes();
        CProgramOptions::GetInstance().ApplyDefaults();
        SetErrorPrompt(nullptr);
    }

    // E-mails > New Email, as the menu sends it; the new window's view.
    CEmailsSend2Dlg* NewEmail()
    {
        // The command is handled before the call returns, so the new composer is the active child
        // window right after it.
        m_pFrame->SendMessage(WM_COMMAND, ID_TOOLS_EMAILS_NEW_EMAIL, 0);
        QCoreApplication::processEvents();
        CMDIChildWnd* child = m_pFrame->MDIGetActive();
        // Null when no child is active or the active one is no composer. The check below does not
        // end the test, so callers assert the result before using it.
        auto* view = child ? dynamic_cast<CEmailsSend2Dlg*>(child->GetActiveView()) : nullptr;
        EXPECT_NE(view, nullptr);
        return view;
    }

    // Finds a control by number and checks its kind. The fields are 1208 To, 1210 Cc, 1211 Bcc,
    // 1214 attachments, 1215 subject and 1213 body. The buttons are 1257 Send, 1258 Cancel, 1024
    // Load, 1023 Save As, 1254 to add a file and 1256 for the configuration; 1135 is the box for
    // sending to each recipient separately.
    template <class T> static T* Control(CEmailsSend2Dlg* view, int id)
    {
        auto* widget = qobject_cast<T*>(view->GetControl(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void Type(CEmailsSend2Dlg* view, int id, const QString& text)
    {
        QWidget* edit = view->GetControl(id);
        edit->setFocus();
        // Select all and delete first, so Type replaces what the field held, and an empty text
        // clears it.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        // Key by key; a letter no key of the test's keyboard has comes as
        // the text of an unnamed key, as an input method sends it.
        for (const QChar c : text)
        {
            // A line break becomes the Return key, which starts a new line in the body.
            if (c == QLatin1Char('\n'))
                QTest::keyClick(edit, Qt::Key_Return);
            else if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
                QTest::keyClick(edit, c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }
    static void Click(CEmailsSend2Dlg* view, int id)
    {
        auto* button = Control<QAbstractButton>(view, id);
        // A check box takes a click on its box or text only: the keyboard.
        if (auto* check = qobject_cast<QCheckBox*>(button))
        {
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
        }
        else
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // Clicks the button while `answers` take the windows it opens, one
    // after the other.
    static void ClickAnswering(CEmailsSend2Dlg* view, int id,
                               std::vector<std::function<void(QWidget*)>> answers,
                               std::vector<QString>* texts = nullptr)
    {
        // Held by pointer, because each NextModal is captured by address in its timer's connection
        // and must not move when the vector grows.
        std::vector<std::unique_ptr<NextModal>> modals;
        // Index of the next answer to arm. It equals answers.size() once every answer has been
        // handed to a NextModal.
        size_t next = 0;
        QTimer chain;
        auto arm = [&] { modals.push_back(std::make_unique<NextModal>(answers[next++])); };
        // This timer fires inside the event loop of whatever modal window is open, while Click
        // below has not yet returned.
        QObject::connect(&chain, &QTimer::timeout,
                         [&]
                         {
                             QWidget* modal = QApplication::activeModalWidget();
                             const bool answered = modals.empty() || modals.back()->Seen();
                             // The next window once the answered one is gone
                             // (another may already show in its place).
                             const bool gone = modals.empty() || !modals.back()->answered ||
                                               modals.back()->answered != modal;
                             // Arming too early would let the next answer hit the window that was
                             // just answered and is still closing. For a file dialog followed by a
                             // question, the second answer waits until the dialog is no longer the
                             // active modal window.
                             if (answered && gone && next < answers.size())
                             {
                                 arm();
                                 return;
                             }
                             // A window no answer was meant for fails the test
                             // instead of waiting for ever.
                             if (answered && gone && modal && modal->isVisible() &&
                                 next == answers.size())
                             {
                                 auto* box = qobject_cast<QMessageBox*>(modal);
                                 ADD_FAILURE() << "unexpected " << modal->metaObject()->className()
                                               << ": " << (box ? box->text().toStdString() : "");
                                 // Closing the window lets the click return, so the test ends with
                                 // a failure that names the window. With an empty `answers` list
                                 // every modal window ends up here.
                                 if (auto* dialog = qobject_cast<QDialog*>(modal))
                                     dialog->reject();
                             }
                         });
        // The first answer is armed before the click, since the click may not return until the
        // window has been dealt with.
        if (!answers.empty())
            arm();
        chain.start(5);
        Click(view, id);
        // Also covers windows that open after the click has returned. It is reached once every
        // answer has been used, or fails after 30 s.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return next == answers.size() && (modals.empty() || modals.back()->Seen()); },
            30000));
        // Gives the 5 ms timer some more rounds to catch a window that nobody expected.
        QTest::qWait(20);
        // One text per answer, in order, and empty where the window was no message box. File
        // dialog, question and error box give three entries, of which the last is the error.
        if (texts)
            for (const auto& m : modals)
                texts->push_back(m->text);
    }
    // Whether the menu item is enabled as its menu opens.
    bool MenuItemEnabled(UINT id)
    {
        // An item's state is brought up to date when its menu is about to open, so that signal is
        // sent to each menu that holds the action before the state is read.
        QAction* action = m_pFrame->GetCommandAction(id);
        for (QMenu* menu : m_pFrame->findChildren<QMenu*>())
            if (menu->actions().contains(action))
                emit menu->aboutToShow();
        return action->isEnabled();
    }
    static WString TitleOf(CEmailsSend2Dlg* view) { return view->GetDocument()->GetTitle(); }
    // What the main window's status bar says now.
    QString StatusText() const
    {
        // Looks at direct children alone, so a status bar inside a child window is not taken for
        // the main window's.
        auto* bar = m_pFrame->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly);
        return bar ? bar->currentMessage() : QString();
    }

    // Points the composer's settings at the test server. The server must have been started, since
    // its port is read here. The type is STARTTLS; a test with a plain server has to set it to 0
    // after this call.
    void UseServer(const SmtpServer& server)
    {
        CProgramOptions& o = CProgramOptions::GetInstance();
        o.m_strEmailsConfigHost = u"127.0.0.1";
        o.m_nEmailsConfigPort = uint32_t(server.Port());
        o.m_nEmailsConfigConnectionType = CXvrSMTPConnection::STARTTLS;
    }

    CWinApp m_app{u"Varkel"};
    CMainFrame* m_pFrame = nullptr;
    TempTree m_tmp;
};

TEST_F(EmailComposerWindow, NewEmailOpensAnEmptyComposerThatTypingMarks)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TitleOf(view), u"Email: ");
    for (int id : {1208, 1210, 1211, 1214, 1215})
        EXPECT_TRUE(Control<QLineEdit>(view, id)->text().isEmpty()) << id;
    EXPECT_FALSE(view->GetDocument()->IsModified());

    // The menu's Send, Load and Save As reach the active composer.
    for (UINT id : {33653u, 33656u, 33657u})
        EXPECT_TRUE(MenuItemEnabled(id)) << id;

    Type(view, 1208, QStringLiteral("ann@example.org, bob@example.org"));
    // The title is "Email: ", the still empty subject and the mark " *", which gives the two
    // blanks. One edited field is enough for the mark.
    EXPECT_EQ(TitleOf(view), u"Email:  *");
    Type(view, 1210, QStringLiteral("carol@example.org"));
    Type(view, 1211, QStringLiteral("dave@example.org"));
    Type(view, 1214, QStringLiteral("/tmp/report.pdf"));
    Type(view, 1215, QStringLiteral("Quarterly figures"));
    Type(view, 1213, QStringLiteral("Hello all,\nthe figures are attached.\n\nRegards"));
    view->GetParentFrame()->showMaximized();
    QCoreApplication::processEvents();
    // Draws the view into an image, so the checks below look at what is painted and not just at
    // sizes.
    const QImage shot = view->grab().toImage();
    SaveTestImage(shot, QStringLiteral("email-composer"));
    auto* body = Control<QPlainTextEdit>(view, 1213);
    // The body takes what the fields and buttons leave, in both directions.
    EXPECT_GT(body->width(), view->width() * 8 / 10);
    EXPECT_GT(body->height(), view->height() / 3);
    // Compares the middle of the body with a point near the view's corner: the same colour would
    // mean that just the background is drawn there.
    EXPECT_NE(shot.pixel(body->geometry().center()), shot.pixel(QPoint(2, 2)))
        << "the body is drawn where it stands";
    EXPECT_EQ(Control<QPushButton>(view, 1258)->text(), QStringLiteral("Ca&ncel"));

    // Send and Cancel keep to the bottom-right corner as the window changes.
    for (const QSize size : {QSize(900, 700), QSize(600, 520)})
    {
        // The window was maximised above; it has to be a normal one again before a size can be
        // given to it.
        view->GetParentFrame()->showNormal();
        static_cast<CMDIChildWnd*>(view->GetParentFrame())->GetMdiSubWindow()->resize(size);
        QCoreApplication::processEvents();
        SaveTestImage(view->grab().toImage(),
                      QStringLiteral("email-composer-%1").arg(size.width()));
        const QRect cancel = Control<QPushButton>(view, 1258)->geometry();
        const QRect send = Control<QPushButton>(view, 1257)->geometry();
        // At both sizes the gap to the right and lower edge stays under 30 pixels. Buttons with
        // fixed positions would fail at one of them.
        EXPECT_LT(view->width() - cancel.right(), 30) << size.width();
        EXPECT_LT(view->height() - cancel.bottom(), 30) << size.width();
        EXPECT_EQ(send.top(), cancel.top());
        EXPECT_LT(send.right(), cancel.left());
        const QRect load = Control<QPushButton>(view, 1024)->geometry();
        EXPECT_LT(load.right(), send.left());
    }
}

TEST_F(EmailComposerWindow, ALanguageFileTranslatesTheLabels)
{
    // A translation file: UTF-16 with its byte-order mark.
    const std::u16string text = u"IDD_EMAILS_SEND_2_BTN_SEND=Senden\r\n"
                                u"IDD_EMAILS_SEND_2_STC_SUBJECT=Betreff:\r\n"
                                u"IDD_EMAILS_SEND_2_CHK_SEND_SEPARATE_EMAIL=Jedem einzeln\r\n";
    // The mark FF FE stands for little-endian, so the loop writes the low byte first: "I" (0x49)
    // becomes 49 00.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text)
        bytes += char(c & 0xFF), bytes += char(c >> 8);
    m_tmp.File("de.txt", bytes);
    CAppStringTable& strings = CAppStringTable::GetInstance();
    ASSERT_TRUE(strings.LoadFromFile(Utf8ToWide(m_tmp.Path("de.txt"))));
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Control<QPushButton>(view, 1257)->text(), QStringLiteral("Senden"));
    EXPECT_EQ(Control<QCheckBox>(view, 1135)->text(), QStringLiteral("Jedem einzeln"));
    // The file has no entry for this button, so its built-in text stays: a partial translation
    // must not blank the rest.
    EXPECT_EQ(Control<QPushButton>(view, 1258)->text(), QStringLiteral("Ca&ncel"));
    SaveTestImage(view->grab().toImage(), QStringLiteral("email-composer-translated"));
    // The string table is shared by the whole process; left in place, the German texts would show
    // up in later tests.
    strings.ResetToDefaults();
}

TEST_F(EmailComposerWindow, SendGoesToEveryoneAtOnceOrToEachAlone)
{
    SmtpServer server("starttls");
    ASSERT_TRUE(server.Start()) << server.Log();
    // Needed before Send, because the STARTTLS connection checks the server's certificate against
    // this file.
    SetTlsTrustFile(server.CertPath());
    UseServer(server);
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    // Commas and a semicolon mixed: both have to part the addresses.
    Type(view, 1208, QStringLiteral("t1@x.org, t2@x.org; t3@x.org"));
    Type(view, 1210, QStringLiteral("cc@x.org"));
    Type(view, 1211, QStringLiteral("b1@x.org, b2@x.org"));
    Type(view, 1215, QStringLiteral("news"));
    Type(view, 1213, QStringLiteral("Hello"));
    Click(view, 1135);
    ASSERT_TRUE(Control<QCheckBox>(view, 1135)->isChecked());
    // No answers are given, so any message box during the Send fails the test.
    ClickAnswering(view, 1257, {});
    std::vector<ReceivedMail> mails = server.Messages();
    // 3 To + 1 Cc + 2 Bcc recipients, one mail for each.
    ASSERT_EQ(mails.size(), 6u);
    const char* const alone[] = {"t1", "t2", "t3", "cc", "b1", "b2"};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_TRUE(mails[i].tls);
        ASSERT_EQ(mails[i].rcptTo.size(), 1u) << i;
        // rfind with position 0 tests for a beginning: the entry must start with the address, and
        // parameters may follow it.
        EXPECT_EQ(mails[i].rcptTo[0].rfind(std::string("<") + alone[i] + "@x.org>", 0), 0u)
            << mails[i].rcptTo[0];
        EXPECT_EQ(mails[i].data.find("Bcc"), std::string::npos) << i;
        // Holds for the mail to b1 itself as well: its address is in the envelope and not in the
        // text the recipient gets.
        EXPECT_EQ(mails[i].data.find("b1@x.org"), std::string::npos) << "only the envelope";
    }
    EXPECT_NE(mails[3].data.find("Cc: cc@x.org"), std::string::npos);
    // A mail to the Cc recipient alone must not reveal who the To recipients were.
    EXPECT_EQ(mails[3].data.find("To:"), std::string::npos) << "the Cc recipient alone";
    // The window says it went out; every connection ended with QUIT.
    EXPECT_EQ(StatusText(), QStringLiteral("The email was sent to: t1@x.org, t2@x.org, t3@x.org, "
                                           "cc@x.org, b1@x.org, b2@x.org"));
    // The server logs on its own time, so the count is waited for. Six QUIT lines mean that each
    // of the six mails had its own connection and that each was closed properly.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.Count("QUIT") == 6; }, 10000))
        << server.Log();

    // Unticked: one message, every recipient in its envelope; the fields stay.
    Click(view, 1135);
    ClickAnswering(view, 1257, {});
    mails = server.Messages();
    ASSERT_EQ(mails.size(), 7u);
    // The seventh mail carries all six addresses in one envelope, and the next check finds the Bcc
    // address missing from its text.
    EXPECT_EQ(mails[6].rcptTo.size(), 6u);
    EXPECT_EQ(mails[6].data.find("b2@x.org"), std::string::npos);
    EXPECT_EQ(Control<QLineEdit>(view, 1211)->text(), QStringLiteral("b1@x.org, b2@x.org"));
    // This fixture's TearDown does not touch the trust file, so the test takes its certificate out
    // again.
    SetTlsTrustFile("");
}

TEST_F(EmailComposerWindow, ARefusedRecipientAndADroppedConnectionAreSaid)
{
    // With this option the server turns down the second address with a 554 answer and accepts the
    // other two.
    SmtpServer server("plain", "refuse2");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server);
    // Comes after UseServer, which sets STARTTLS; this server speaks plain text.
    CProgramOptions::GetInstance().m_nEmailsConfigConnectionType = 0;
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    Type(view, 1208, QStringLiteral("one@x.org, two@x.org, three@x.org"));
    Click(view, 1135);
    std::vector<QString> texts;
    // Exactly one box is expected for the one refused address. A second box would be reported as
    // unexpected.
    ClickAnswering(view, 1257, {Press(QMessageBox::Ok)}, &texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The email could not be sent to: two@x.org")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("554"))) << texts[0].toStdString();
    // The status line accounts for both groups, so the user can tell that the third address was
    // still served after the second had failed.
    EXPECT_EQ(StatusText(),
              QStringLiteral("The email was sent to: one@x.org, three@x.org Not sent to: two@x.org"));
    EXPECT_EQ(server.Messages().size(), 2u);
    // The recipients stay in the field after a partial failure, and nothing has to be typed again.
    EXPECT_EQ(Control<QLineEdit>(view, 1208)->text(),
              QStringLiteral("one@x.org, two@x.org, three@x.org"));
}

TEST_F(EmailComposerWindow, MissingSettingsOpenTheConfigurationAndSendNothing)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    Type(view, 1208, QStringLiteral("ann@x.org"));
    bool configuration = false;
    std::vector<QString> texts;
    // Two windows in a row: the message, then the configuration dialog it leads to. The second is
    // noted in a flag and closed whatever it is, so a wrong window fails the check below instead
    // of blocking the test.
    ClickAnswering(view, 1257,
                   {Press(QMessageBox::Ok),
                    [&](QWidget* w)
                    {
                        configuration = dynamic_cast<CEmailsConfiguration*>(w) != nullptr;
                        SaveTestImage(w->grab().toImage(), QStringLiteral("email-config-from-send"));
                        qobject_cast<QDialog*>(w)->reject();
                    }},
                   &texts);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0], QStringLiteral("You need to configure your settings first"));
    EXPECT_TRUE(configuration);
}

TEST_F(EmailComposerWindow, ALoadedMessageIsSentAsItIsUntilItIsChanged)
{
    SmtpServer server("plain");
    ASSERT_TRUE(server.Start()) << server.Log();
    UseServer(server);
    CProgramOptions::GetInstance().m_nEmailsConfigConnectionType = 0;
    std::string one, two;
    // 3000 bytes each. The factor 7 is odd, so i * 7 cut to a byte runs through all 256 values
    // before it repeats (i = 37 gives 259, stored as 3); the second file counts down from 255 to 0
    // again and again.
    for (int i = 0; i < 3000; ++i)
        one.push_back(char(i * 7)), two.push_back(char(255 - i % 256));
    m_tmp.File("one.bin", one);
    m_tmp.File("two.png", two);
    const std::string eml = m_tmp.Path("python.eml");
    // Python's email package builds the message, so Load is tested on a file that the program's
    // own writer did not produce.
    const char* script = R"(import sys
from email.message import EmailMessage
from email.generator import BytesGenerator
m = EmailMessage()
m['From'] = 'Ann <ann@example.org>'
m['To'] = 'bob@example.org, carol@example.org'
m['Subject'] = 'The plan'
m.set_content('<p>Hello <b>Bob</b></p>', subtype='html')
m.add_attachment(open(sys.argv[2], 'rb').read(), maintype='application', subtype='octet-stream', filename='one.bin')
m.add_attachment(open(sys.argv[3], 'rb').read(), maintype='image', subtype='png', filename='two.png')
with open(sys.argv[1], 'wb') as f:
    BytesGenerator(f).flatten(m)
)";
    ASSERT_EQ(RunCommand({"python3", "-c", script, eml, m_tmp.Path("one.bin"), m_tmp.Path("two.png")}), 0);

    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    QStringList filters;
    ClickAnswering(view, 1024, {TypeFileName(eml, &filters)});
    EXPECT_EQ(filters, (QStringList{QStringLiteral("Email Files (*.eml)"), QStringLiteral("All Files (*.*)")}));
    EXPECT_EQ(Control<QLineEdit>(view, 1208)->text(), QStringLiteral("bob@example.org, carol@example.org"));
    EXPECT_EQ(Control<QLineEdit>(view, 1215)->text(), QStringLiteral("The plan"));
    // Loaded attachments appear by bare name. They exist inside the message and have no path on
    // the disk.
    EXPECT_EQ(Control<QLineEdit>(view, 1214)->text(), QStringLiteral("one.bin, two.png"));
    EXPECT_TRUE(Control<QPlainTextEdit>(view, 1213)->toPlainText().startsWith(QStringLiteral("<p>Hello <b>Bob</b></p>")));
    EXPECT_FALSE(view->GetDocument()->IsModified()) << "showing a message is no edit";
    // SetUp had set the option to 0, so it is the HTML part of the loaded message that switches it
    // on.
    EXPECT_EQ(CProgramOptions::GetInstance().m_bEmailsConfigHtml, 1u);
    bool htmlTicked = false;
    ClickAnswering(view, 1256,
                   {[&](QWidget* w)
                    {
                        // The dialog's check boxes carry their control number as Qt object name,
                        // which is how the HTML box is found here.
                        auto* html = w->findChild<QCheckBox*>(QStringLiteral("1231"));
                        htmlTicked = html && html->isChecked();
                        qobject_cast<QDialog*>(w)->reject();
                    }});
    EXPECT_TRUE(htmlTicked);

    ClickAnswering(view, 1257, {});
    std::vector<ReceivedMail> mails = server.Messages();
    ASSERT_EQ(mails.size(), 1u);
    const std::string sent = m_tmp.Path("sent.eml");
    {
        std::ofstream(sent, std::ios::binary) << mails[0].data;
    }
    std::string out;
    // Unpacks the mail with Python as well and writes every attachment as got-<name>, so an error
    // shared by the program's writer and its reader cannot hide.
    const char* extract = R"(import sys, email
m = email.message_from_binary_file(open(sys.argv[1], 'rb'))
for p in m.walk():
    if p.get_filename():
        open(sys.argv[2] + '/got-' + p.get_filename(), 'wb').write(p.get_payload(decode=True))
)";
    ASSERT_EQ(RunCommand({"python3", "-c", extract, sent, m_tmp.Root()}), 0);
    // The attachments have to come through loading and sending byte for byte.
    EXPECT_EQ(ReadAll(m_tmp.Path("got-one.bin")), one);
    EXPECT_EQ(ReadAll(m_tmp.Path("got-two.png")), two);

    // One typed character: the message is the fields now, and the names of
    // the loaded attachments still attach them, though no such files are
    // here.
    QWidget* subject = view->GetControl(1215);
    // Sets the focus without using Type, which would clear the field first: the "!" is added to
    // the subject that was loaded.
    subject->setFocus();
    QTest::keyClick(subject, Qt::Key_Exclam);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    std::vector<QString> texts;
    ClickAnswering(view, 1257, {}, &texts);
    EXPECT_TRUE(texts.empty()) << texts[0].toStdString();
    mails = server.Messages();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_NE(mails[1].data.find("The plan!"), std::string::npos);
    {
        std::ofstream(sent, std::ios::binary) << mails[1].data;
    }
    // Removed so that the comparison below cannot pass on the files left from the first mail.
    ASSERT_EQ(::unlink(m_tmp.Path("got-one.bin").c_str()), 0);
    ASSERT_EQ(::unlink(m_tmp.Path("got-two.png").c_str()), 0);
    ASSERT_EQ(RunCommand({"python3", "-c", extract, sent, m_tmp.Root()}), 0);
    EXPECT_EQ(ReadAll(m_tmp.Path("got-one.bin")), one);
    EXPECT_EQ(ReadAll(m_tmp.Path("got-two.png")), two);
    // Taken out of the field, they go.
    Type(view, 1214, QString());
    ClickAnswering(view, 1257, {});
    mails = server.Messages();
    ASSERT_EQ(mails.size(), 3u);
    EXPECT_NE(mails[2].data.find("The plan!"), std::string::npos);
    // The attachment field decides: with it emptied, the loaded files are dropped although the
    // composer had them a moment ago.
    EXPECT_EQ(mails[2].data.find("one.bin"), std::string::npos);

    // A file added beside the loaded attachments goes with them; a name
    // that is neither stops the Send.
    ClickAnswering(view, 1024, {TypeFileName(eml)});
    EXPECT_EQ(Control<QLineEdit>(view, 1214)->text(), QStringLiteral("one.bin, two.png"));
    // A file picked from the disk is appended with its full path, which tells it from the loaded
    // attachment of the same name.
    ClickAnswering(view, 1254, {TypeFileName(m_tmp.Path("one.bin"))});
    EXPECT_EQ(Control<QLineEdit>(view, 1214)->text(),
              QStringLiteral("one.bin, two.png, ") + QString::fromStdString(m_tmp.Path("one.bin")));
    ClickAnswering(view, 1257, {});
    mails = server.Messages();
    ASSERT_EQ(mails.size(), 4u);
    EXPECT_NE(mails[3].data.find("filename=\"two.png\""), std::string::npos)
        << mails[3].data.substr(0, 2000);
    // "one.bin" is still known from the loaded message, while "three.bin" is neither loaded nor on
    // the disk. One unknown name is enough to hold back the whole mail.
    Type(view, 1214, QStringLiteral("one.bin, three.bin"));
    texts.clear();
    ClickAnswering(view, 1257, {Press(QMessageBox::Ok)}, &texts);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("The file \"three.bin\" cannot be attached")))
        << texts[0].toStdString();
    // Still four mails: the Send stopped before anything went out.
    EXPECT_EQ(server.Messages().size(), 4u);
}

TEST_F(EmailComposerWindow, SavedAsAndLoadedInANewWindowTheFieldsReturn)
{
    // The length is given because the data begins with a NUL, at which a plain string literal
    // would end.
    m_tmp.File("a.bin", std::string("\0\1\2\3", 4));
    m_tmp.File("Übersicht.txt", "Zahlen");
    // One message per row, typed, saved and loaded again. What was typed is also what is expected
    // after loading, except for the attachments, which come back as bare names.
    struct Case
    {
        const char* name;
        bool html;
        QString to, cc, bcc, subject, body, attachments;
        const char16_t* charset = u"utf-8";
    } const cases[] = {
        {"plain", false, "ann@x.org", "", "", "Plain", "one line\nand another", ""},
        {"html", true, "ann@x.org, bob@y.org", "carol@z.org", "", "HTML", "<p>Hallo <i>Welt</i></p>", ""},
        // Cyrillic and dashes need more than the default Latin-1.
        {"non-ascii", false, QStringLiteral("Jürgen Groß <jg@x.org>"), "", "", QStringLiteral("Grüße aus Köln"),
         QStringLiteral("Schöne Grüße\n— Ана"), ""},
        {"latin-1", false, QStringLiteral("Jürgen Groß <jg@x.org>"), "", "", QStringLiteral("Grüße aus Köln"),
         QStringLiteral("Schöne Grüße"), "", u"iso-8859-1"},
        {"attachments", false, "ann@x.org", "", "", "Files", "see attached",
         QString::fromStdString(m_tmp.Path("a.bin") + ", " + m_tmp.Path("Übersicht.txt"))},
        {"bcc", false, "ann@x.org", "", "hidden@x.org, other@y.org", "Bcc", "b", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both options are set before the composer opens, since the message is saved according to
        // them.
        CProgramOptions::GetInstance().m_bEmailsConfigHtml = c.html ? 1 : 0;
        CProgramOptions::GetInstance().m_strEmailsConfigEncodingCharset = c.charset;
        CEmailsSend2Dlg* view = NewEmail();
        ASSERT_NE(view, nullptr);
        Type(view, 1208, c.to);
        Type(view, 1210, c.cc);
        Type(view, 1211, c.bcc);
        Type(view, 1214, c.attachments);
        Type(view, 1215, c.subject);
        Type(view, 1213, c.body);
        const std::string path = m_tmp.Path(std::string(c.name) + ".eml");
        // The name without its suffix: the dialog adds "eml".
        ClickAnswering(view, 1023, {TypeFileName(path.substr(0, path.size() - 4))});
        ASSERT_EQ(::access(path.c_str(), F_OK), 0);
        EXPECT_FALSE(view->GetDocument()->IsModified());
        // Saving writes a copy: the document gets no path of its own, and this is why a later Save
        // asks for a name again.
        EXPECT_EQ(view->GetDocument()->GetPathName(), WString()) << "the document's path stays";

        // Put back to 0, so that a 1 after loading can come just from the file.
        CProgramOptions::GetInstance().m_bEmailsConfigHtml = 0;
        CEmailsSend2Dlg* loaded = NewEmail();
        ASSERT_NE(loaded, nullptr);
        ClickAnswering(loaded, 1024, {TypeFileName(path)});
        EXPECT_EQ(Control<QLineEdit>(loaded, 1208)->text(), c.to);
        EXPECT_EQ(Control<QLineEdit>(loaded, 1210)->text(), c.cc);
        EXPECT_EQ(Control<QLineEdit>(loaded, 1211)->text(), c.bcc);
        EXPECT_EQ(Control<QLineEdit>(loaded, 1215)->text(), c.subject);
        EXPECT_EQ(Control<QPlainTextEdit>(loaded, 1213)->toPlainText(), c.body);
        // Builds the expected field from the typed paths by keeping what follows the last slash:
        // "/tmp/t/a.bin, /tmp/t/b.txt" becomes "a.bin, b.txt".
        QString names;
        for (const QString& piece : c.attachments.split(QStringLiteral(", "), Qt::SkipEmptyParts))
            names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + piece.section(QLatin1Char('/'), -1);
        EXPECT_EQ(Control<QLineEdit>(loaded, 1214)->text(), names);
        EXPECT_EQ(CProgramOptions::GetInstance().m_bEmailsConfigHtml, c.html ? 1u : 0u);
        // Closes both composers of this row. `view` and `loaded` must not be used after this.
        m_app.CloseAllDocuments(true);
        FlushDeletes();
    }
}

TEST_F(EmailComposerWindow, SaveOnANewWindowAsksForANameEveryTime)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    Type(view, 1208, QStringLiteral("ann@x.org"));
    const std::string first = m_tmp.Path("first.eml");
    const std::string second = m_tmp.Path("second.eml");
    {
        // Armed before the command, because SendMessage returns after the file dialog has closed.
        NextModal dialog(TypeFileName(first));
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        EXPECT_TRUE(dialog.Seen());
    }
    EXPECT_NE(ReadAll(first).find("To: ann@x.org"), std::string::npos);
    {
        NextModal dialog(TypeFileName(second));
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        EXPECT_TRUE(dialog.Seen()) << "Save asks again: Save As keeps the document's path";
    }
    EXPECT_EQ(::access(second.c_str(), F_OK), 0);

    // Into a folder that cannot be written: a box says so, the old file stays.
    m_tmp.Folder("locked");
    m_tmp.File("locked/old.eml", "old");
    ::chmod(m_tmp.Path("locked").c_str(), 0555);
    // The write bit does not stop root, for whom access still succeeds. The check is skipped then,
    // since the save would not fail.
    if (::access(m_tmp.Path("locked").c_str(), W_OK) != 0)
    {
        Type(view, 1215, QStringLiteral("x"));
        std::vector<QString> texts;
        // Three windows follow each other: the file dialog, the question about replacing the
        // existing file, and the box with the error.
        ClickAnswering(view, 1023, {TypeFileName(m_tmp.Path("locked/old.eml")), Press(QMessageBox::Yes), Press(QMessageBox::Ok)}, &texts);
        ASSERT_FALSE(texts.empty());
        EXPECT_TRUE(texts.back().startsWith(QStringLiteral("The email could not be saved: "))) << texts.back().toStdString();
        EXPECT_EQ(ReadAll(m_tmp.Path("locked/old.eml")), "old");
        // A save that failed must leave the mark in place, or closing the window would lose the
        // text without a question.
        EXPECT_TRUE(view->GetDocument()->IsModified());
    }
    ::chmod(m_tmp.Path("locked").c_str(), 0755);
}

TEST_F(EmailComposerWindow, TheTableViewsCommandsFillTheComposer)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    const WString to = u"ann@x.org,bob@y.org,carol@z.org";
    const WString subject = u"Your order";
    const WString body = u"Dear customer,\r\nthank you.";
    // The text travels as a bare pointer inside the message parameter, so the strings above have
    // to live until the call returns.
    view->SendMessage(WM_COMMAND, 111, LPARAM(to.c_str()));
    view->SendMessage(WM_COMMAND, 112, LPARAM(subject.c_str()));
    view->SendMessage(WM_COMMAND, 113, LPARAM(body.c_str()));
    EXPECT_EQ(Control<QLineEdit>(view, 1208)->text().toStdU16String(), to);
    // Filling in recipients by command also ticks the box for separate mails, so the addressees of
    // a table do not see each other.
    EXPECT_TRUE(Control<QCheckBox>(view, 1135)->isChecked());
    EXPECT_EQ(Control<QLineEdit>(view, 1215)->text().toStdU16String(), subject);
    // The body's CRLF comes back as a single LF, which is how the edit control gives its text.
    EXPECT_EQ(Control<QPlainTextEdit>(view, 1213)->toPlainText(), QStringLiteral("Dear customer,\nthank you."));
    EXPECT_TRUE(view->GetDocument()->IsModified());
    EXPECT_EQ(TitleOf(view), u"Email:  *");

    // The same through the typed interface, on another window.
    CEmailsSend2Dlg* other = NewEmail();
    ASSERT_NE(other, nullptr);
    // The interface has to have the same side effects as the three commands: the box is ticked and
    // the document marked as modified.
    IEmailComposerView* composer = other;
    composer->SetRecipients(u"dave@x.org");
    composer->SetSubject(u"s");
    composer->SetBody(u"b");
    EXPECT_EQ(Control<QLineEdit>(other, 1208)->text(), QStringLiteral("dave@x.org"));
    EXPECT_TRUE(Control<QCheckBox>(other, 1135)->isChecked());
    EXPECT_TRUE(other->GetDocument()->IsModified());
}

TEST_F(EmailComposerWindow, EditCommandsActOnTheFocusedEditAndClosingAsks)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    Type(view, 1208, QStringLiteral("ann@x.org"));
    Type(view, 1213, QStringLiteral("first line\nsecond line"));
    auto* body = Control<QPlainTextEdit>(view, 1213);
    // textCursor() returns a copy, so a cleared selection takes effect once the cursor is set
    // back.
    QTextCursor cursor = body->textCursor();
    cursor.clearSelection();
    body->setTextCursor(cursor);
    body->setFocus();
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    // Qt parts the lines of a selected text with U+2029 and not with a line feed.
    EXPECT_EQ(body->textCursor().selectedText(), QStringLiteral("first line\u2029second line"));
    cursor.clearSelection();
    body->setTextCursor(cursor);
    auto* to = Control<QLineEdit>(view, 1208);
    to->deselect();
    auto* load = Control<QPushButton>(view, 1024);
    // With the focus on a button neither command may fall back to an edit used earlier. Otherwise
    // Select All followed by Clear would wipe a field the user was not in.
    load->setFocus();
    ASSERT_TRUE(load->hasFocus());
    view->SendMessage(WM_COMMAND, ID_EDIT_SELECT_ALL, 0);
    view->SendMessage(WM_COMMAND, ID_EDIT_CLEAR, 0);
    EXPECT_FALSE(body->textCursor().hasSelection());
    EXPECT_FALSE(to->hasSelectedText());
    EXPECT_EQ(to->text(), QStringLiteral("ann@x.org"));

    // Closing the modified window asks; Cancel keeps it, No lets it go.
    const size_t windows = m_pFrame->GetChildFrames().size();
    {
        NextModal ask(Press(QMessageBox::Cancel));
        Click(view, 1258);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ask.Seen(); }, 30000));
        // Leaves time for a close that Cancel should have prevented, so that the unchanged window
        // count means something.
        QTest::qWait(50);
        EXPECT_TRUE(ask.text.startsWith(QStringLiteral("Save changes to"))) << ask.text.toStdString();
    }
    EXPECT_EQ(m_pFrame->GetChildFrames().size(), windows);
    {
        NextModal ask(Press(QMessageBox::No));
        Click(view, 1258);
        EXPECT_TRUE(QTest::qWaitFor([&] { return ask.Seen(); }, 30000));
    }
    // The closed window is deleted with a delay. The deletions are run here, and the wait that
    // follows expects one child window fewer.
    FlushDeletes();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pFrame->GetChildFrames().size() == windows - 1; }, 30000));

    // An unchanged window closes without a word.
    CEmailsSend2Dlg* clean = NewEmail();
    ASSERT_NE(clean, nullptr);
    Click(clean, 1258);
    // No answer is armed here, so the window has to go without one. The deletions are repeated in
    // every round of the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { FlushDeletes(); return m_pFrame->GetChildFrames().size() == windows - 1; }, 30000));
    for (UINT id : {33653u, 33656u, 33657u})
        EXPECT_FALSE(MenuItemEnabled(id)) << id << ": no composer is active";
}

TEST_F(EmailComposerWindow, YesOnClosingSavesTheMessageAsEml)
{
    CEmailsSend2Dlg* view = NewEmail();
    ASSERT_NE(view, nullptr);
    Type(view, 1208, QStringLiteral("ann@x.org"));
    Type(view, 1215, QStringLiteral("kept"));
    const size_t windows = m_pFrame->GetChildFrames().size();
    const std::string path = m_tmp.Path("kept.eml");
    // Yes leads on to the file dialog, because the document has no path yet; the window closes
    // after the file is written.
    ClickAnswering(view, 1258, {Press(QMessageBox::Yes), TypeFileName(path)});
    EXPECT_TRUE(QTest::qWaitFor(
        [&]
        {
            FlushDeletes();
            return m_pFrame->GetChildFrames().size() == windows - 1;
        },
        30000));
    // Proves that the file holds the message and was not just created.
    EXPECT_NE(ReadAll(path).find("Subject: kept"), std::string::npos);
}
} // namespace

// "Send Email" of a table's row menu: the selected rows' addresses, the
// subject and body of "message.txt" in the current folder filled from the
// focused row, in a new composer; an open composer stops a second one.
TEST_F(EmailComposerWindow, SendEmailFromATableFillsANewComposer)
{
    TempTree tree;
    // Three rows with name, address and city. The last row has no city, so its length differs from
    // the others.
    tree.File("t.csv", "Ann,ann@x.org,Kiev\r\nBob,bob@y.org,Oslo\r\nCarl,carl@z.org\r\n");
    // The number between the percent signs is a column counted from 0: 0 is the name, 2 the city.
    // Column 3 does not exist in this table.
    tree.File("message.txt",
              "Subject: Offer for %%%0%%% in %%%2%%%\r\nDear %%%0%%%,\r\n%%%3%%%\r\n");
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    // The template file is looked for in the current folder, so the test has to move there.
    ASSERT_EQ(chdir(tree.Root().c_str()), 0);
    // Returns to the old folder however the test ends. It is destroyed before `tree`, so the
    // temporary folder is no longer the current one when it is cleaned up.
    struct Back
    {
        const char* folder;
        ~Back() { (void)!chdir(folder); }
    } back{saved};

    CDocument* doc = GetVarkelDocManager()->OpenInTableViewer(Utf8ToWide(tree.Path("t.csv")));
    ASSERT_NE(doc, nullptr);
    QCoreApplication::processEvents();
    auto* table = dynamic_cast<CViewTableViewer*>(doc->GetViews().front());
    ASSERT_NE(table, nullptr);
    CListCtrl4Table* list = table->GetTableList();
    // Three jobs for the list's state: the selection gives the recipients, the focused row (1,
    // Bob) fills the placeholders, and the current column (1) says where the addresses are.
    list->AddSelectionRange(0, 3);
    list->SetFocusedItem(1);
    list->m_nCurrentColumn = 1;
    table->SendMessage(WM_COMMAND, ID_TABLE_SEND_EMAIL, 0);
    QCoreApplication::processEvents();

    CMDIChildWnd* child = m_pFrame->MDIGetActive();
    auto* composer = child ? dynamic_cast<CEmailsSend2Dlg*>(child->GetActiveView()) : nullptr;
    ASSERT_NE(composer, nullptr);
    // One address from each selected row, in table order, parted by commas without blanks.
    EXPECT_EQ(Control<QLineEdit>(composer, 1208)->text().toStdString(),
              "ann@x.org,bob@y.org,carl@z.org");
    EXPECT_TRUE(Control<QCheckBox>(composer, 1135)->isChecked());
    // The focused row gives the texts; a placeholder past the columns stays.
    EXPECT_EQ(Control<QLineEdit>(composer, 1215)->text().toStdString(), "Offer for Bob in Oslo");
    // The subject line of the template is taken out of the body, CRLF shows as LF, and the line
    // break at the end is gone.
    EXPECT_EQ(Control<QPlainTextEdit>(composer, 1213)->toPlainText().toStdString(),
              "Dear Bob,\n%%%3%%%");

    CDocTemplate* composers = GetVarkelDocManager()->GetTemplateAt(kEmailTemplate);
    ASSERT_EQ(composers->GetDocuments().size(), 1u);
    // The new composer became the active window, so the table is brought to the front again before
    // the command is repeated.
    m_pFrame->MDIActivate(dynamic_cast<CMDIChildWnd*>(table->GetParentFrame()));
    table->SendMessage(WM_COMMAND, ID_TABLE_SEND_EMAIL, 0);
    QCoreApplication::processEvents();
    // Still one composer document: the repeated command opened no second one.
    EXPECT_EQ(composers->GetDocuments().size(), 1u);
}
