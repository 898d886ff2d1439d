/*
 * Asks for a user name and password and passes the password along in steps. The setters fill the
 * members, OnInitDialog copies them into the fields and wipes the stored password, and OnOK reads
 * the fields back. The caller then moves the password out with TakePassword, and the destructor
 * wipes what was not taken.
 */
#include "mainframe/ui/LoginDlg.h"

#include "base/FtpUrl.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/SecretText.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

IMPLEMENT_DYNAMIC(CLoginDlg, CDialog)

namespace
{
// The longest resource name a caption shows; a longer one ends in "...".
constexpr size_t kCaptionResourceChars = 260;
} // namespace

// The English texts stand only until OnInitDialog translates them.
CLoginDlg::CLoginDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CLoginDlg"));
    SetPlacementKey(u"IDD_ASK_LOGIN_PASSWORD");
    setWindowTitle(QStringLiteral("Login"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    m_pUserLabel = new QLabel(QStringLiteral("User name:"), this);
    m_pUserLabel->setObjectName(QStringLiteral("1120"));
    m_pUser = new QComboBox(this);
    m_pUser->setObjectName(QStringLiteral("1124"));
    m_pUser->setEditable(true);
    m_pUser->setInsertPolicy(QComboBox::NoInsert);
    m_pUserLabel->setBuddy(m_pUser);
    m_pPasswordLabel = new QLabel(QStringLiteral("Password:"), this);
    m_pPasswordLabel->setObjectName(QStringLiteral("1121"));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("1123"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPasswordLabel->setBuddy(m_pPassword);
    layout->addWidget(m_pUserLabel, 0, 0);
    layout->addWidget(m_pUser, 0, 1);
    layout->addWidget(m_pPasswordLabel, 1, 0);
    layout->addWidget(m_pPassword, 1, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPromptButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons, 3, 0, 1, 2);
    resize(380, 140);
}

CLoginDlg::~CLoginDlg()
{
    WipeSecret(m_strPassword);
}

void CLoginDlg::SetPassword(const WString& password)
{
    // Wiped before the assignment, which may free the old buffer with its characters still in it.
    WipeSecret(m_strPassword);
    m_strPassword = password;
}

QString CLoginDlg::MakeCaption(const QString& caption, const WString& resource)
{
    if (resource.empty())
        return caption;
    // Redacted before the cut, because a shortened URL might no longer show where its password
    // ends. A name of 260 characters is shown whole; one of 300 becomes its first 260 and "...".
    WString shown = RedactUrlPassword(resource);
    if (shown.size() > kCaptionResourceChars)
        shown = shown.substr(0, kCaptionResourceChars) + u"...";
    return caption + QStringLiteral(" - ") + QString::fromStdU16String(shown);
}

bool CLoginDlg::OnInitDialog()
{
    TranslatePromptText(this, u"IDD_ASK_LOGIN_PASSWORD");
    TranslatePromptText(m_pUserLabel, u"IDD_ASK_LOGIN_PASSWORD_STC_USER_NAME");
    TranslatePromptText(m_pPasswordLabel, u"IDD_ASK_LOGIN_PASSWORD_STC_USER_PASSWORD");
    TranslatePromptText(m_pOk, u"IDD_ASK_LOGIN_PASSWORD_BTN_OK");
    TranslatePromptText(m_pCancel, u"IDD_ASK_LOGIN_PASSWORD_BTN_CANCEL");
    // Comes after the dialog's own translation, since the new caption is built on the current
    // title.
    setWindowTitle(MakeCaption(windowTitle(), m_strResource));
    m_pUser->setEditText(QString::fromStdU16String(m_strUser));
    m_pPassword->setText(QString::fromStdU16String(m_strPassword));
    WipeSecret(m_strPassword);
    // A disabled combo box still returns its text, so OnOK reads back the name that was handed in.
    m_pUser->setEnabled(!m_bPasswordOnly);
    // The focus goes to the first field that still needs typing.
    if (m_bPasswordOnly || !m_strUser.empty())
        m_pPassword->setFocus();
    else
        m_pUser->setFocus();
    return true;
}

void CLoginDlg::OnOK()
{
    m_strUser = m_pUser->currentText().toStdU16String();
    WipeSecret(m_strPassword);
    m_strPassword = TakeEditText(m_pPassword);
    EndDialog(IDOK);
}

void CLoginDlg::OnCancel()
{
    // The typed password is taken out and wiped although nobody will read it; the user name member
    // keeps the value it was given.
    WString dropped = TakeEditText(m_pPassword);
    WipeSecret(dropped);
    EndDialog(IDCANCEL);
}

WString CLoginDlg::TakePassword()
{
    WString password = std::move(m_strPassword);
    // A moved-from string has no specified content, so it is cleared; a second call then returns
    // an empty password.
    m_strPassword.clear();
    return password;
}
