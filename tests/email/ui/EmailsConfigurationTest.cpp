// The e-mail configuration dialog, offscreen, driven with keys and clicks.
#include "email/ui/EmailsConfiguration.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "platform/ui/QtErrorPrompt.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/QtTestHarness.h"
#include "tests/support/TempTree.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>

namespace
{
// Opens the real dialog over the fixture's options, works it with simulated keys and clicks, and
// checks what the widgets show and what ends up in the options. A test first sets the options it
// needs, then calls Open, finds widgets by numeric id through Control, and acts on them with Type,
// Choose and mouse clicks. PressOk or a click on Cancel then ends the round, and the stored values
// are compared. The options are the shared state: the dialog gets a pointer to them, so they must
// outlive it. googletest builds a new fixture for each test, so no options carry over.
class EmailsConfigurationDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The dialog's refusals are real message boxes.
        InstallQtErrorPrompt();
        // OK refuses an empty address or host, so both are filled here. Tests about other settings
        // can then press OK without typing them.
        m_options.m_strEmailsConfigAddress = u"me@example.org";
        m_options.m_strEmailsConfigHost = u"smtp.example.org";
    }

    // Opens the dialog over the settings, as a user sees it.
    std::unique_ptr<CEmailsConfiguration> Open()
    {
        auto dlg = std::make_unique<CEmailsConfiguration>(nullptr, &m_options);
        dlg->show();
        // Input is sent only once the window is on screen. This is an EXPECT because the ASSERT
        // macros return without a value and cannot stand in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        return dlg;
    }
    template <class T> static T* Control(CEmailsConfiguration& dlg, int id)
    {
        // The cast gives null for a widget of another class, so an id paired with the wrong type
        // fails here with the id printed.
        auto* widget = qobject_cast<T*>(dlg.GetControl(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    static void Type(QLineEdit* edit, const QString& text)
    {
        // Input goes in as key events rather than through setText, so the field's own input filter
        // applies. Delete removes the selected old text, which is also how an empty text clears
        // the field, since keyClicks then sends nothing.
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Picks the list's item as a user does: focus, then arrow keys.
    static void Choose(QComboBox* combo, int index)
    {
        // Home goes to item 0 and each Down moves one further, so index 2 takes Home, Down, Down.
        // The items in between become current on the way, and whatever the dialog does on a change
        // runs for them too.
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_EQ(combo->currentIndex(), index);
    }
    // Clicks OK; a refusal is answered and its text returned.
    QString PressOk(CEmailsConfiguration& dlg, bool refused, const QString& picture = QString())
    {
        // The answerer has to exist before the click, so that it is ready when the refusal's box
        // opens. When acceptance is expected none is created and the returned text is empty.
        std::unique_ptr<BoxAnswerer> answerer;
        if (refused)
            answerer = std::make_unique<BoxAnswerer>(QMessageBox::Ok, picture);
        QTest::mouseClick(Control<QPushButton>(dlg, IDOK), Qt::LeftButton);
        if (!refused)
            return QString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !answerer->text.isEmpty(); }, 30000));
        EXPECT_TRUE(dlg.isVisible()) << "a refused OK keeps the dialog open";
        return answerer->text;
    }

    // Takes back the prompt that SetUp installed, so it does not stay behind for later tests.
    void TearDown() override { SetErrorPrompt(nullptr); }

    CProgramOptions m_options;
};

TEST_F(EmailsConfigurationDialog, AFreshInstallationShowsTheDefaults)
{
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Configuration"));
    // A new configuration sends over STARTTLS to the submission port, and
    // no logon goes over a connection without encryption.
    EXPECT_EQ(Control<QLineEdit>(*dlg, 1225)->text(), QStringLiteral("587"));
    EXPECT_EQ(Control<QComboBox>(*dlg, 1226)->currentText(), QStringLiteral("STARTTLS"));
    auto* unencrypted =
        Control<QCheckBox>(*dlg, CEmailsConfiguration::IDC_ALLOW_UNENCRYPTED_LOGON);
    EXPECT_FALSE(unencrypted->isChecked());
    EXPECT_EQ(unencrypted->text(), QStringLiteral("Allow logon &without encryption"));
    EXPECT_EQ(Control<QComboBox>(*dlg, 1219)->currentText(), QStringLiteral("None"));
    // With None as the logon, the four logon controls are disabled; choosing a logon method
    // enables them.
    for (const int id : {1220, 1221, 1222, 1223})
        EXPECT_FALSE(dlg->GetControl(id)->isEnabled()) << id;
    EXPECT_EQ(Control<QComboBox>(*dlg, 1229)->currentText(),
              QStringLiteral("Western European (ISO)"));
    // The count is exact, so adding or removing an encoding means changing this number as well.
    EXPECT_EQ(Control<QComboBox>(*dlg, 1229)->count(), 23);
    EXPECT_EQ(Control<QComboBox>(*dlg, 1232)->currentText(), QStringLiteral("None Defined"));
    EXPECT_EQ(Control<QComboBox>(*dlg, 1228)->currentText(), QStringLiteral("ANY_IP_ADDRESS"));
    EXPECT_EQ(Control<QComboBox>(*dlg, 1226)->itemText(1),
              QStringLiteral("TLS from the start (SMTPS)"));
    // The box keeps its tick while disabled; it becomes available once 1233 is ticked.
    auto* headers = Control<QCheckBox>(*dlg, 1237);
    EXPECT_TRUE(headers->isChecked());
    EXPECT_FALSE(headers->isEnabled());
    // The loopback interface is always there to bind to.
    EXPECT_GE(Control<QComboBox>(*dlg, 1228)->findText(QStringLiteral("127.0.0.1")), 1);
    const QImage picture = dlg->grab().toImage();
    EXPECT_TRUE(ImageHasContent(picture));
    // The labels, lists and boxes are drawn where they stand.
    for (const int id : {1239, 1240, 1219, 1225, 1229, 1237,
                         int(CEmailsConfiguration::IDC_ALLOW_UNENCRYPTED_LOGON), IDOK})
    {
        QWidget* control = dlg->GetControl(id);
        // A control's position is relative to its own parent, so it is mapped to the dialog's
        // coordinates before cutting its area from the picture.
        const QRect area(control->mapTo(dlg.get(), QPoint(0, 0)), control->size());
        EXPECT_TRUE(ImageHasContent(picture.copy(area))) << id;
    }
    EXPECT_FALSE(SaveTestImage(picture, QStringLiteral("emails-configuration")).isEmpty());
    // Every text went through the string table under its key.
    CAppStringTable& strings = CAppStringTable::GetInstance();
    EXPECT_EQ(strings.GetStoredString(u"IDD_EMAILS_CONFIGURATION"), u"Configuration");
    EXPECT_EQ(strings.GetStoredString(u"IDD_EMAILS_CONFIGURATION_CHK_DSN_HEADERS"),
              u"DSN Includes Headers Only");
    EXPECT_EQ(strings.GetStoredString(u"IDD_EMAILS_CONFIGURATION_STC_PROMPT_PASSWORD"),
              u"&Password:");
    EXPECT_EQ(strings.GetStoredString(u"IDD_EMAILS_CONFIGURATION_BTN_CANCEL"), u"Cancel");
}

TEST_F(EmailsConfigurationDialog, TheConnectionTypeSetsThePort)
{
    auto dlg = Open();
    auto* type = Control<QComboBox>(*dlg, 1226);
    auto* port = Control<QLineEdit>(*dlg, 1225);
    Choose(type, 1);
    EXPECT_EQ(port->text(), QStringLiteral("465"));
    // A port typed by hand does not survive a change of connection type: 2525 gives way to 587
    // below.
    Type(port, QStringLiteral("2525"));
    Choose(type, 2);
    EXPECT_EQ(port->text(), QStringLiteral("587"));
    // Moves away from item 2 first, then back to item 0, whose port is 25. The three items thus
    // give 25, 465 and 587.
    Choose(type, 1);
    Choose(type, 0);
    EXPECT_EQ(port->text(), QStringLiteral("25"));
    // Only digits go into the port.
    Type(port, QStringLiteral("5x8"));
    EXPECT_EQ(port->text(), QStringLiteral("58"));
}

TEST_F(EmailsConfigurationDialog, TheChecksOfOk)
{
    // Each refused row breaks a single rule, so the message shows which check fired. An empty user
    // name passes with method 4 but not with method 5, and the port is tried just outside its
    // range at 0 and 32001 and on its upper limit, 32000.
    struct Case
    {
        const char* what;
        int method;           // index in the logon list
        const char* user;
        const char* port;
        const char* address;
        const char* host;
        const char* refusal;  // empty: accepted
    } const cases[] = {
        {"NTLM without a user name", 4, "", "25", "me@x", "h", ""},
        {"Auto Detect without a user name", 5, "", "25", "me@x", "h",
         "Please specify a valid username"},
        {"port 0", 0, "", "0", "me@x", "h", "Enter an integer between 1 and 32000."},
        {"port 32001", 0, "", "32001", "me@x", "h", "Enter an integer between 1 and 32000."},
        {"port 32000", 0, "", "32000", "me@x", "h", ""},
        {"no address", 0, "", "25", "", "h", "Please specify a valid email address"},
        {"no host", 0, "", "25", "me@x", "", "Please specify a valid SMTP host"},
        {"LOGIN with a user", 2, "ann", "587", "me@x", "h", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Fresh defaults replace what an accepted case stored and also the address from SetUp. The
        // address is then empty at the start, which is what lets the refused branch prove that
        // nothing was written.
        CProgramOptions before;
        m_options.CopyFrom(before);
        auto dlg = Open();
        // The method comes first because the user name field is disabled while the logon is None.
        Choose(Control<QComboBox>(*dlg, 1219), c.method);
        Type(Control<QLineEdit>(*dlg, 1221), QString::fromUtf8(c.user));
        // The connection type is left alone after this, as changing it would overwrite the typed
        // port.
        Type(Control<QLineEdit>(*dlg, 1225), QString::fromUtf8(c.port));
        Type(Control<QLineEdit>(*dlg, 1218), QString::fromUtf8(c.address));
        Type(Control<QLineEdit>(*dlg, 1224), QString::fromUtf8(c.host));
        // An empty refusal starts with the terminating zero, which marks the case as accepted.
        const bool refused = *c.refusal != 0;
        const QString text = PressOk(*dlg, refused, refused ? QStringLiteral("emails-configuration-refused") : QString());
        if (refused)
        {
            EXPECT_EQ(text, QString::fromUtf8(c.refusal));
            EXPECT_TRUE(m_options.m_strEmailsConfigAddress.empty()) << "nothing stored";
            // The field to mend has the focus, its text selected.
            auto* focus = qobject_cast<QLineEdit*>(dlg->focusWidget());
            ASSERT_NE(focus, nullptr);
            // For a field left empty both sides are empty, so the same check serves missing values
            // and bad ports.
            EXPECT_EQ(focus->selectedText(), focus->text());
        }
        else
        {
            EXPECT_FALSE(dlg->isVisible());
            EXPECT_EQ(dlg->result(), IDOK);
            // The list index is stored unchanged as the method number, so the order of the list is
            // part of the saved settings.
            EXPECT_EQ(m_options.m_nEmailsConfigAuthenticationMethod, uint32_t(c.method));
            EXPECT_EQ(m_options.m_nEmailsConfigPort, uint32_t(std::atoi(c.port)));
            EXPECT_EQ(m_options.m_strEmailsConfigAddress, u"me@x");
        }
    }
}

TEST_F(EmailsConfigurationDialog, AnUnknownStoredMethodShowsQuestionMarksAndStoresNone)
{
    // Neither 7 nor 9 matches an item in its list, so both lists open with no current item.
    m_options.m_nEmailsConfigAuthenticationMethod = 7;
    m_options.m_nEmailsConfigPriority = 9;
    m_options.m_strEmailsConfigBoundIp = u"10.99.99.99"; // no longer an address of this host
    // Only the friendly name is set here; OK derives the charset "utf-8" from it.
    m_options.m_strEmailsConfigEncodingFriendly = u"Unicode (UTF-8)";
    auto dlg = Open();
    auto* logon = Control<QComboBox>(*dlg, 1219);
    EXPECT_EQ(logon->currentIndex(), -1);
    EXPECT_EQ(logon->placeholderText(), QStringLiteral("???"));
    EXPECT_EQ(Control<QComboBox>(*dlg, 1232)->currentIndex(), -1);
    EXPECT_EQ(Control<QComboBox>(*dlg, 1229)->currentText(), QStringLiteral("Unicode (UTF-8)"));
    // OK is accepted without a user name, because a logon list with no selection counts as None.
    // Method and priority both fall back to 0, and the bound address that this host lacks is
    // stored as empty.
    PressOk(*dlg, false);
    EXPECT_EQ(m_options.m_nEmailsConfigAuthenticationMethod, 0u);
    EXPECT_EQ(m_options.m_nEmailsConfigPriority, 0u);
    EXPECT_TRUE(m_options.m_strEmailsConfigBoundIp.empty());
    EXPECT_EQ(m_options.m_strEmailsConfigEncodingCharset, u"utf-8");
}

TEST_F(EmailsConfigurationDialog, HtmlTicksMimeAndDsnEnablesItsOptions)
{
    auto dlg = Open();
    auto* mime = Control<QCheckBox>(*dlg, 1230);
    auto* html = Control<QCheckBox>(*dlg, 1231);
    auto* dsn = Control<QCheckBox>(*dlg, 1233);
    QTest::mouseClick(html, Qt::LeftButton);
    EXPECT_TRUE(html->isChecked());
    EXPECT_TRUE(mime->isChecked());
    // MIME can be cleared while HTML stays ticked. With MIME off, the next click on HTML shows
    // that unticking it does not bring MIME back, and the one after that shows that ticking it
    // does.
    QTest::mouseClick(mime, Qt::LeftButton);
    EXPECT_FALSE(mime->isChecked());
    QTest::mouseClick(html, Qt::LeftButton);
    EXPECT_FALSE(mime->isChecked()) << "clearing HTML changes nothing else";
    QTest::mouseClick(html, Qt::LeftButton);
    EXPECT_TRUE(mime->isChecked());
    QTest::mouseClick(dsn, Qt::LeftButton);
    for (const int id : {1234, 1235, 1236, 1237})
        EXPECT_TRUE(dlg->GetControl(id)->isEnabled()) << id;
    // Ticked before DSN is switched off and on again. The stored failure flag of 1 at the end
    // shows that disabling the options keeps their ticks, while the untouched success flag stays
    // 0.
    QTest::mouseClick(Control<QCheckBox>(*dlg, 1235), Qt::LeftButton);
    QTest::mouseClick(dsn, Qt::LeftButton);
    for (const int id : {1234, 1235, 1236, 1237})
        EXPECT_FALSE(dlg->GetControl(id)->isEnabled()) << id;
    QTest::mouseClick(dsn, Qt::LeftButton);
    PressOk(*dlg, false);
    EXPECT_EQ(m_options.m_bEmailsConfigHtml, 1);
    EXPECT_EQ(m_options.m_bEmailsConfigMime, 1);
    EXPECT_EQ(m_options.m_bEmailsConfigDsn, 1);
    EXPECT_EQ(m_options.m_bEmailsConfigDsnFailure, 1);
    EXPECT_EQ(m_options.m_bEmailsConfigDsnSuccess, 0);
}

TEST_F(EmailsConfigurationDialog, CancelLeavesTheSettingsAndOkStoresTheLogin)
{
    {
        // The inner block destroys the cancelled dialog before a second one opens over the same
        // options.
        auto dlg = Open();
        Type(Control<QLineEdit>(*dlg, 1217), QStringLiteral("Changed"));
        QTest::mouseClick(Control<QPushButton>(*dlg, IDCANCEL), Qt::LeftButton);
        EXPECT_EQ(dlg->result(), IDCANCEL);
        EXPECT_TRUE(m_options.m_strEmailsConfigName.empty());
    }
    auto dlg = Open();
    // Has to precede the typing below, since it enables the user name and password fields.
    Choose(Control<QComboBox>(*dlg, 1219), 3);
    for (const int id : {1220, 1221, 1222, 1223})
        EXPECT_TRUE(dlg->GetControl(id)->isEnabled()) << id;
    EXPECT_EQ(Control<QLineEdit>(*dlg, 1223)->echoMode(), QLineEdit::Password);
    Type(Control<QLineEdit>(*dlg, 1221), QStringLiteral("ann"));
    Type(Control<QLineEdit>(*dlg, 1223), QStringLiteral("pa55word"));
    // Item 0 is the entry for any address, so item 1 is the first real one and the stored address
    // must not be empty.
    Choose(Control<QComboBox>(*dlg, 1228), 1);
    QTest::mouseClick(Control<QCheckBox>(*dlg, CEmailsConfiguration::IDC_ALLOW_UNENCRYPTED_LOGON),
                      Qt::LeftButton);
    PressOk(*dlg, false);
    EXPECT_EQ(m_options.m_bEmailsConfigAllowUnencryptedLogon, 1);
    EXPECT_EQ(m_options.m_nEmailsConfigAuthenticationMethod, 3u);
    EXPECT_EQ(m_options.m_strEmailsConfigUserName, u"ann");
    EXPECT_EQ(m_options.m_strEmailsConfigPassword, u"pa55word");
    EXPECT_FALSE(m_options.m_strEmailsConfigBoundIp.empty());
}

TEST_F(EmailsConfigurationDialog, ATranslationReplacesTheTexts)
{
    TempTree tmp;
    // A translation file: UTF-16 with its byte-order mark.
    const std::u16string text =
        u"IDD_EMAILS_CONFIGURATION=Настройка\r\nIDD_EMAILS_CONFIGURATION_CHK_MDN=Уведомление\r\n";
    // These two bytes are the mark for little-endian order, so the loop writes the low byte of
    // each unit first: U+0049 becomes 49 00 and U+041D becomes 1D 04.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text)
        bytes += char(c & 0xFF), bytes += char(c >> 8);
    tmp.File("ru.txt", bytes);
    CAppStringTable& strings = CAppStringTable::GetInstance();
    // Loaded before Open, because the dialog takes its texts from the table when it is built.
    ASSERT_TRUE(strings.LoadFromFile(u"" + QString::fromStdString(tmp.Path("ru.txt")).toStdU16String()));
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Настройка"));
    EXPECT_EQ(Control<QCheckBox>(*dlg, 1238)->text(), QStringLiteral("Уведомление"));
    // The file has no entry for this key, so the default text remains.
    EXPECT_EQ(Control<QCheckBox>(*dlg, 1237)->text(), QStringLiteral("DSN Includes Headers Only"));
    // The table is one instance for the whole process, so the translation would otherwise show up
    // in tests that run later.
    strings.ResetToDefaults();
}
} // namespace
