// The questions core code asks the user, answered as a user would: the
// archive password and the login asked from worker threads over a main
// window (one at a time, closed when their job stops or the window goes),
// and the FTP address and IP range dialogs with their edge cases.
#include "mainframe/ui/CredentialPrompts.h"
#include "mainframe/ui/EnterFTPAddress.h"
#include "mainframe/ui/IPAddressCtrl.h"
#include "mainframe/ui/IPAddressRange.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/GuiThread.h"
#include "tests/mainframe/ui/PromptUser.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

namespace
{
// A main window for the questions to sit over; gone after each test.
class PromptTest : public PromptWindowTest
{
protected:
    // Runs ask on a thread of its own, as a job would, and waits for it
    // while the GUI thread serves the question.
    template <class F> void OnWorker(F&& ask, int timeoutMs = 20000)
    {
        std::atomic<bool> done{false};
        std::thread worker(
            [&]
            {
                ask();
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, timeoutMs));
        worker.join();
    }

    CReadPasswordDlg m_password;
    CLoginPrompt m_login;
};

QString Repeat(QChar c, int n)
{
    return QString(n, c);
}

TEST_F(PromptTest, ThePasswordTypedReachesTheWorkerACancelGivesNothing)
{
    struct Case
    {
        const char* what;
        PromptUser::Step step;
        QString expected;
    };
    const QString longPassword = Repeat(QLatin1Char('k'), 10000);
    // A lone surrogate: a name's byte that is not UTF-8, as file names keep it.
    const QString oddPassword = QStringLiteral("pw") + QChar(0xDC80) + QStringLiteral("x");
    const Case cases[] = {
        {"typed, then Enter", PromptUser::TypeAndEnter(QStringLiteral("SECRET word")),
         QStringLiteral("SECRET word")},
        {"cancelled", PromptUser::Cancel(), QString()},
        {"OK on an empty field", PromptUser::TypeAndEnter(QString()), QString()},
        {"10,000 characters pasted: cut to what the field takes",
         [&](CDialog& dialog)
         {
             auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
             edit->insert(longPassword);
             QTest::keyClick(edit, Qt::Key_Return);
         },
         longPassword.left(CInputPasswordDlg::kMaxArchivePassword)},
        {"not valid as UTF-8",
         [&](CDialog& dialog)
         {
             auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
             edit->insert(oddPassword);
             QTest::keyClick(edit, Qt::Key_Return);
         },
         oddPassword},
    };
    for (const Case& c : cases)
    {
        PromptUser user;
        QString shown;
        user.Then(
            [&](CDialog& dialog)
            {
                auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
                ASSERT_NE(edit, nullptr);
                c.step(dialog);
                shown = edit->text();
            });
        WString answer;
        OnWorker([&] { answer = m_password.ReadPassword(); });
        EXPECT_EQ(QString::fromStdU16String(answer), c.expected) << c.what;
        ASSERT_EQ(user.seen.size(), 1u) << c.what;
        const PromptUser::Seen& seen = user.seen[0];
        EXPECT_EQ(seen.className, "CInputPasswordDlg");
        EXPECT_EQ(seen.title, "Input password");
        EXPECT_TRUE(seen.modal) << c.what;
        EXPECT_EQ(seen.parent, m_frame.data()) << c.what;
        EXPECT_TRUE(seen.masked) << c.what;
        // The edit gave its text up with the answer.
        EXPECT_TRUE(shown.isEmpty()) << c.what;
        EXPECT_TRUE(PromptUser::OpenPrompts().empty());
    }
}

TEST_F(PromptTest, TheFieldMasksWhatIsTyped)
{
    PromptUser user;
    QImage picture;
    user.Then(
        [&](CDialog& dialog)
        {
            auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("1123"));
            QTest::keyClicks(edit, QStringLiteral("hunter2"));
            EXPECT_EQ(edit->displayText().size(), 7);
            EXPECT_FALSE(edit->displayText().contains(QStringLiteral("hunter")));
            picture = dialog.grab().toImage();
            QTest::keyClick(edit, Qt::Key_Return);
        });
    WString answer;
    OnWorker([&] { answer = m_password.ReadPassword(); });
    EXPECT_EQ(answer, u"hunter2");
    SaveTestImage(picture, QStringLiteral("input-password"));
    EXPECT_TRUE(ImageHasContent(picture));
}

TEST_F(PromptTest, ConcurrentQuestionsOfSeveralWorkersComeOneAtATime)
{
    PromptUser user;
    const QStringList answers = {QStringLiteral("one"), QStringLiteral("two"),
                                 QStringLiteral("three")};
    // Each question stays open a while, so the others ask meanwhile.
    for (const QString& answer : answers)
        user.Then(PromptUser::After(60, PromptUser::TypeAndEnter(answer)));
    std::vector<WString> got(3);
    std::atomic<int> done{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 3; ++i)
        workers.emplace_back(
            [&, i]
            {
                got[size_t(i)] = m_password.ReadPassword();
                ++done;
            });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done.load() == 3; }, 30000));
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(user.maxOpen, 1);
    EXPECT_EQ(user.seen.size(), 3u);
    std::set<WString> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct, (std::set<WString>{u"one", u"two", u"three"}));
}

TEST_F(PromptTest, AStoppedJobIsNeverAskedAndAStopClosesItsQuestion)
{
    // Stopped before it asks: no question at all.
    {
        PromptUser user;
        WString answer = u"unset";
        OnWorker(
            [&]
            {
                ScopedPromptStop stop([] { return true; });
                answer = m_password.ReadPassword();
            },
            2000);
        EXPECT_EQ(answer, u"");
        EXPECT_TRUE(user.seen.empty());
    }
    // Stopped while its question is open: closed as a cancel. (What happens
    // while a question is open happens in its loop: the user's steps.)
    {
        PromptUser user;
        std::atomic<bool> stopped{false};
        user.Then([&](CDialog&) { stopped = true; });
        WString answer = u"unset";
        OnWorker(
            [&]
            {
                ScopedPromptStop stop([&] { return stopped.load(); });
                answer = m_password.ReadPassword();
            },
            10000);
        EXPECT_EQ(answer, u"");
        EXPECT_EQ(user.seen.size(), 1u);
        EXPECT_TRUE(PromptUser::OpenPrompts().empty());
    }
    // Stopped while waiting for its turn behind another question: it gives
    // up without being shown; the other is answered as usual.
    {
        PromptUser user;
        std::atomic<bool> stopSecond{false};
        std::atomic<bool> secondDone{false};
        WString second = u"unset";
        std::thread b;
        user.Then(
            [&](CDialog& dialog)
            {
                b = std::thread(
                    [&]
                    {
                        ScopedPromptStop stop([&] { return stopSecond.load(); });
                        second = m_password.ReadPassword();
                        secondDone = true;
                    });
                QTest::qWait(50);
                stopSecond = true;
                EXPECT_TRUE(QTest::qWaitFor([&] { return secondDone.load(); }, 30000));
                PromptUser::TypeAndEnter(QStringLiteral("first"))(dialog);
            });
        WString first;
        OnWorker([&] { first = m_password.ReadPassword(); });
        b.join();
        EXPECT_EQ(first, u"first");
        EXPECT_EQ(second, u"");
        EXPECT_EQ(user.seen.size(), 1u);
    }
}

TEST_F(PromptTest, TheMainWindowGoingClosesTheQuestion)
{
    PromptUser user;
    user.Then([&](CDialog&) { m_frame->DestroyWindow(); });
    WString answer = u"unset";
    OnWorker([&] { answer = m_password.ReadPassword(); }, 10000);
    EXPECT_EQ(answer, u"");
    EXPECT_EQ(user.seen.size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([] { return PromptUser::OpenPrompts().empty(); }, 30000));
}

TEST_F(PromptTest, TheGuiThreadNeverStacksAQuestionOverAnOpenOne)
{
    PromptUser user;
    WString nested = u"unset";
    user.Then(
        [&](CDialog& dialog)
        {
            // Something on the GUI thread asks while the worker's question
            // is open: it is declined at once.
            nested = m_password.ReadPassword();
            EXPECT_EQ(PromptUser::OpenPrompts().size(), 1u);
            PromptUser::TypeAndEnter(QStringLiteral("outer"))(dialog);
        });
    WString answer;
    OnWorker([&] { answer = m_password.ReadPassword(); });
    EXPECT_EQ(answer, u"outer");
    EXPECT_EQ(nested, u"");
    EXPECT_EQ(user.maxOpen, 1);
}

TEST_F(PromptTest, TheLoginNamesItsResourceAndAsksWhatTheModeAllows)
{
    const WString huge = u"ftp://alice@" + WString(100 * 1024, u'h') + u"/";
    struct Case
    {
        const char* what;
        WString resource;
        bool passwordOnly;
        std::string title; // "" for the huge one, checked apart
        bool userEnabled;
    };
    const Case cases[] = {
        {"a server", u"ftp://alice@127.0.0.1:2121", false, "Login - ftp://alice@127.0.0.1:2121",
         true},
        {"no resource name", u"", false, "Login", true},
        {"a password in the name is redacted", u"ftp://alice:secret@host/pub/", false,
         "Login - ftp://alice:***@host/pub/", true},
        {"a share, password only", u"smb://host/share", true, "Login - smb://host/share", false},
        {"100 KB of name", huge, false, "", true},
    };
    for (const Case& c : cases)
    {
        PromptUser user;
        user.Then(PromptUser::Login(QStringLiteral("bob"), QStringLiteral("pw")));
        LoginPromptRequest request;
        request.resource = c.resource;
        request.user = u"alice";
        request.passwordOnly = c.passwordOnly;
        bool confirmed = false;
        OnWorker([&] { confirmed = m_login.AskLogin(request); });
        EXPECT_TRUE(confirmed) << c.what;
        ASSERT_EQ(user.seen.size(), 1u) << c.what;
        const PromptUser::Seen& seen = user.seen[0];
        if (!c.title.empty())
            EXPECT_EQ(seen.title, c.title) << c.what;
        else
        {
            EXPECT_EQ(seen.title.rfind("Login - ftp://alice@hhh", 0), 0u);
            EXPECT_LT(seen.title.size(), 300u);
        }
        EXPECT_EQ(seen.user, "alice") << c.what;
        EXPECT_EQ(seen.userEnabled, c.userEnabled) << c.what;
        EXPECT_TRUE(seen.masked);
        EXPECT_EQ(seen.parent, m_frame.data());
        // Password only: the user stays as handed in.
        EXPECT_EQ(request.user, c.passwordOnly ? u"alice" : u"bob") << c.what;
        EXPECT_EQ(request.password, u"pw") << c.what;
    }
    // Cancel leaves the request as it was.
    PromptUser user;
    user.Then(PromptUser::Cancel());
    LoginPromptRequest request;
    request.user = u"alice";
    bool confirmed = true;
    OnWorker([&] { confirmed = m_login.AskLogin(request); });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(request.user, u"alice");
    EXPECT_EQ(request.password, u"");
}

// ----------------------------------------------------------- FTP address

// Runs the dialog while the script acts on it; a script that leaves it open
// gets it cancelled.
int RunModal(CDialog& dialog, const std::function<void()>& script)
{
    QTimer::singleShot(0, &dialog,
                       [&dialog, script]
                       {
                           if (!QTest::qWaitForWindowExposed(&dialog))
                               ADD_FAILURE() << "the dialog never showed";
                           // Focus moves between its fields as the user works.
                           QApplication::setActiveWindow(&dialog);
                           if (!QTest::qWaitForWindowActive(&dialog))
                               ADD_FAILURE() << "the dialog never became active";
                           script();
                           if (dialog.isVisible())
                               dialog.reject();
                       });
    return dialog.DoModal();
}

FtpLoginInfo Entry(const WString& address, const WString& user, const WString& password,
                   bool active)
{
    FtpLoginInfo entry;
    entry.m_strAddress = address;
    entry.m_strUser = user;
    entry.m_strPassword = password;
    entry.m_bActiveMode = active;
    return entry;
}

std::vector<std::string> Lines(QComboBox* combo)
{
    std::vector<std::string> lines;
    for (int i = 0; i < combo->count(); ++i)
        lines.push_back(combo->itemText(i).toStdString());
    return lines;
}

std::vector<std::string> Addresses(const std::vector<FtpLoginInfo>& history)
{
    std::vector<std::string> out;
    for (const FtpLoginInfo& entry : history)
        out.push_back(WideToUtf8(entry.m_strAddress));
    return out;
}

class FtpAddressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_history = {Entry(u"ftp://alice:pw1@one.example:2121/pub/", u"alice", u"pw1", false),
                     Entry(u"two.example", u"bob", u"pw2", true),
                     Entry(u"ftp://carol@three.example!/", u"carol", u"", true)};
    }

    // Types the address (and the user and password when given), then OK.
    static void TypeAndOk(CEnterFTPAddress& dialog, const QString& address, const QString& user,
                          const QString& password)
    {
        QComboBox* combo = dialog.GetAddressCombo();
        combo->lineEdit()->setFocus();
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), address);
        if (!user.isEmpty())
        {
            dialog.GetUserCombo()->lineEdit()->setFocus();
            QTest::keyClicks(dialog.GetUserCombo()->lineEdit(), user);
            // On to the next field, as a user does.
            dialog.GetPasswordEdit()->setFocus(Qt::TabFocusReason);
        }
        if (!password.isEmpty())
        {
            dialog.GetPasswordEdit()->setFocus();
            QTest::keyClicks(dialog.GetPasswordEdit(), password);
        }
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    }

    std::vector<FtpLoginInfo> m_history;
};

TEST_F(FtpAddressTest, HistoryLinesShowNoLoginAndALineChosenFillsTheLogin)
{
    CEnterFTPAddress dialog;
    dialog.GetHistory() = m_history;
    RunModal(dialog,
             [&]
             {
                 QComboBox* combo = dialog.GetAddressCombo();
                 EXPECT_EQ(Lines(combo), (std::vector<std::string>{
                                             "ftp://one.example:2121/pub", "ftp://two.example",
                                             "ftp://three.example", "Clear history..."}));
                 EXPECT_EQ(dialog.GetPasswordEdit()->echoMode(), QLineEdit::Password);
                 // Choosing "two.example" takes its user, password and mode;
                 // the address shows the user and the mode, not the password.
                 combo->setFocus();
                 QTest::keyClick(combo, Qt::Key_Down, Qt::AltModifier);
                 QAbstractItemView* list = combo->view();
                 ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 30000));
                 list->setCurrentIndex(list->model()->index(1, 0));
                 QTest::keyClick(list, Qt::Key_Return);
                 EXPECT_EQ(dialog.GetUserCombo()->currentText(), QStringLiteral("bob"));
                 EXPECT_EQ(dialog.GetPasswordEdit()->text(), QStringLiteral("pw2"));
                 EXPECT_TRUE(dialog.GetActiveCheck()->isChecked());
                 EXPECT_EQ(combo->currentText(), QStringLiteral("ftp://bob:@two.example!"));
                 SaveTestImage(dialog.grab().toImage(), QStringLiteral("enter-ftp-address"));
                 QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                   Qt::LeftButton);
             });
    const FtpLoginInfo login = dialog.GetFtpAddress();
    EXPECT_EQ(login.m_strAddress, u"ftp://bob:@two.example!");
    EXPECT_EQ(login.m_strUser, u"bob");
    EXPECT_EQ(login.m_strPassword, u"pw2");
    EXPECT_TRUE(login.m_bActiveMode);
    // The same server again: nothing added.
    EXPECT_EQ(dialog.GetHistory().size(), 3u);
}

TEST_F(FtpAddressTest, OkAddsANewAddressOnceWithTheSchemePutIn)
{
    struct Case
    {
        const char* what;
        QString address, user, password;
        std::string login;         // the address GetFtpAddress gives
        size_t historySize;        // after OK
        std::string front;         // the history's first address...
        std::string frontPassword; // ...and its password, in memory only
    };
    const Case cases[] = {
        {"typed without the scheme", QStringLiteral("host.example/dir"), QStringLiteral("u"),
         QStringLiteral("p"), "ftp://u:@host.example/dir", 4, "ftp://u:@host.example/dir", "p"},
        {"the login written in the address", QStringLiteral("ftp://v:q@host.example/"),
         QString(), QString(), "ftp://v:q@host.example/", 4, "ftp://v:q@host.example", "q"},
        {"a server there already, another user", QStringLiteral("ftp://one.example:2121/pub/"),
         QStringLiteral("zed"), QString(), "ftp://zed:@one.example:2121/pub", 3,
         "ftp://alice:pw1@one.example:2121/pub/", "pw1"},
        {"just the scheme", QStringLiteral("ftp://"), QString(), QString(), "ftp://", 3,
         "ftp://alice:pw1@one.example:2121/pub/", "pw1"},
        {"FTP in capitals needs no second scheme", QStringLiteral("FTP://Up.Example"), QString(),
         QString(), "FTP://Up.Example", 4, "ftp://Up.Example", ""},
    };
    for (const Case& c : cases)
    {
        CEnterFTPAddress dialog;
        dialog.GetHistory() = m_history;
        const int result =
            RunModal(dialog, [&] { TypeAndOk(dialog, c.address, c.user, c.password); });
        ASSERT_EQ(result, IDOK) << c.what;
        EXPECT_EQ(WideToUtf8(dialog.GetFtpAddress().m_strAddress), c.login) << c.what;
        EXPECT_EQ(dialog.GetHistory().size(), c.historySize) << c.what;
        EXPECT_EQ(WideToUtf8(dialog.GetHistory().front().m_strAddress), c.front) << c.what;
        EXPECT_EQ(WideToUtf8(dialog.GetHistory().front().m_strPassword), c.frontPassword)
            << c.what;
    }
}

TEST_F(FtpAddressTest, ClearHistoryLeavesItsLineAndOkMakesTheOnlyEntry)
{
    CEnterFTPAddress dialog;
    dialog.GetHistory() = m_history;
    dialog.m_strAddress = u"ftp://preset.example/";
    RunModal(dialog,
             [&]
             {
                 QComboBox* combo = dialog.GetAddressCombo();
                 EXPECT_EQ(combo->currentText(), QStringLiteral("ftp://preset.example/"));
                 // The clear line is the last, whatever its text.
                 combo->setCurrentIndex(combo->count() - 1);
                 emit combo->activated(combo->count() - 1);
                 EXPECT_EQ(Lines(combo), std::vector<std::string>{"Clear history..."});
                 EXPECT_EQ(combo->currentText(), QString());
                 TypeAndOk(dialog, QStringLiteral("new.example"), QString(), QString());
             });
    EXPECT_EQ(Addresses(dialog.GetHistory()), std::vector<std::string>{"ftp://new.example"});
}

TEST_F(FtpAddressTest, AThousandEntriesSomeWithoutTheScheme)
{
    std::vector<FtpLoginInfo> history;
    for (int i = 0; i < 1000; ++i)
    {
        const WString host = u"h" + Utf8ToWide(std::to_string(i)) + u".example";
        history.push_back(i % 3 ? Entry(u"ftp://u:pw" + Utf8ToWide(std::to_string(i)) + u"@" +
                                            host + u"/",
                                        u"u", u"pw", false)
                                : Entry(u"u:pw@" + host, u"u", u"pw", false));
    }
    CEnterFTPAddress dialog;
    dialog.GetHistory() = history;
    RunModal(dialog,
             [&]
             {
                 const std::vector<std::string> lines = Lines(dialog.GetAddressCombo());
                 ASSERT_EQ(lines.size(), 1001u);
                 EXPECT_EQ(lines[0], "ftp://h0.example");
                 EXPECT_EQ(lines[1], "ftp://h1.example");
                 for (const std::string& line : lines)
                     EXPECT_EQ(line.find("pw"), std::string::npos) << line;
             });
}

// ----------------------------------------------------------- IP range

// Keys to whichever part has the focus, as typing does.
void TypeToFocus(const QString& text)
{
    for (QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
}

class IpRangeTest : public ::testing::Test
{
protected:
    void TearDown() override { CIPAddressRange::s_hostAddressLookup = nullptr; }

    static std::string Dotted(uint32_t a)
    {
        return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
               std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
    }
};

TEST_F(IpRangeTest, StartsOnThisHostsAddressOrZero)
{
    struct Case
    {
        bool found;
        uint32_t address;
        std::string shown;
    };
    const Case cases[] = {
        {true, 0xC0A8010Au, "192.168.1.10"},
        {false, 0x01020304u, "0.0.0.0"},
    };
    for (const Case& c : cases)
    {
        CIPAddressRange::s_hostAddressLookup = [&](uint32_t& address)
        {
            address = c.address;
            return c.found;
        };
        CIPAddressRange dialog;
        const int result = RunModal(
            dialog,
            [&]
            {
                uint32_t first = 1, last = 1;
                EXPECT_EQ(dialog.GetFirstControl()->GetAddress(first), 4);
                dialog.GetLastControl()->GetAddress(last);
                EXPECT_EQ(Dotted(first), c.shown);
                EXPECT_EQ(Dotted(last), c.shown);
                SaveTestImage(dialog.grab().toImage(), QStringLiteral("ip-address-range"));
                QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")),
                                  Qt::LeftButton);
            });
        ASSERT_EQ(result, IDOK);
        EXPECT_EQ(Dotted(dialog.m_nFirst), c.shown);
        EXPECT_EQ(Dotted(dialog.m_nLast), c.shown);
    }
}

TEST_F(IpRangeTest, TypedAddressesAreClampedAndTheRangeComesOutAscending)
{
    CIPAddressRange::s_hostAddressLookup = [](uint32_t&) { return false; };
    struct Case
    {
        QString first, last;
        std::string from, to;
    };
    const Case cases[] = {
        {QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.9"), "10.0.0.1", "10.0.0.9"},
        {QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.1"), "10.0.0.1", "10.0.0.9"},
        {QStringLiteral("256.1.1.1"), QStringLiteral("999.999.999.999"), "255.1.1.1",
         "255.255.255.255"},
        {QStringLiteral("1..2"), QStringLiteral("1a2.b3"), "1.0.2.0", "12.3.0.0"},
    };
    for (const Case& c : cases)
    {
        CIPAddressRange dialog;
        const int result = RunModal(dialog,
                                    [&]
                                    {
                                        QTest::mouseClick(dialog.GetFirstControl()->GetPart(0),
                                                          Qt::LeftButton);
                                        QTest::qWait(1);
                                        TypeToFocus(c.first);
                                        QTest::mouseClick(dialog.GetLastControl()->GetPart(0),
                                                          Qt::LeftButton);
                                        QTest::qWait(1);
                                        TypeToFocus(c.last);
                                        QTest::keyClick(QApplication::focusWidget(),
                                                        Qt::Key_Return);
                                    });
        ASSERT_EQ(result, IDOK) << c.first.toStdString();
        EXPECT_EQ(Dotted(dialog.m_nFirst), c.from) << c.first.toStdString();
        EXPECT_EQ(Dotted(dialog.m_nLast), c.to) << c.last.toStdString();
    }
    EXPECT_EQ(CIPAddressRange::MakeRangeText(0x0A000001u, 0x0A000009u),
              u"\\\\[10.0.0.1-10.0.0.9]");
}

TEST_F(IpRangeTest, APastedAddressFillsEveryPart)
{
    struct Case
    {
        QString text;
        bool taken;
        std::string address;
    };
    const Case cases[] = {
        {QStringLiteral("192.168.300.1"), true, "192.168.255.1"},
        {QStringLiteral(" 10.1 "), true, "10.1.0.0"},
        {QStringLiteral("1.2.3.4.5"), false, "9.9.9.9"},
        {QStringLiteral("a.b.c.d"), false, "9.9.9.9"},
        {QStringLiteral("1..2"), true, "1.0.2.0"},
    };
    for (const Case& c : cases)
    {
        CIPAddressCtrl control;
        control.SetAddress(0x09090909u);
        control.show();
        QApplication::clipboard()->setText(c.text);
        control.GetPart(2)->setFocus();
        QTest::keyClick(control.GetPart(2), Qt::Key_V, Qt::ControlModifier);
        uint32_t address = 0;
        control.GetAddress(address);
        EXPECT_EQ(Dotted(address), c.address) << c.text.toStdString();
    }
}
} // namespace
