/*
 * Asks for a password and holds it until the caller takes it. OnOK moves the edit's text into
 * m_strPassword, from where TakePassword hands it out once; OnCancel wipes the typed text instead.
 * The destructor wipes what is still held, so the caller must take the password while the dialog
 * exists.
 */
#include "mainframe/ui/InputPasswordDlg.h"

#include "mainframe/ui/UserPrompts.h"
#include "platform/SecretText.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

IMPLEMENT_DYNAMIC(CInputPasswordDlg, CDialog)

CInputPasswordDlg::CInputPasswordDlg(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CInputPasswordDlg"));
    SetPlacementKey(u"IDD_INPUT_PASSWORD");
    setWindowTitle(QStringLiteral("Input password"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    m_pLabel = new QLabel(QStringLiteral("Password:"), this);
    m_pLabel->setObjectName(QStringLiteral("1121"));
    m_pEdit = new QLineEdit(this);
    m_pEdit->setObjectName(QStringLiteral("1123"));
    m_pEdit->setEchoMode(QLineEdit::Password);
    // The archive's key is derived from the password by hashing it some
    // half a million times: 10,000 characters keep the extraction busy for
    // seconds, beyond the reach of a stop. Longer texts are cut here.
    m_pEdit->setMaxLength(kMaxArchivePassword);
    m_pLabel->setBuddy(m_pEdit);
    layout->addWidget(m_pLabel, 0, 0);
    layout->addWidget(m_pEdit, 0, 1);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPromptButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons, 2, 0, 1, 2);
    resize(340, 110);
}

CInputPasswordDlg::~CInputPasswordDlg()
{
    // This covers a password that was accepted with OK but never taken.
    WipeSecret(m_strPassword);
}

bool CInputPasswordDlg::OnInitDialog()
{
    TranslatePromptText(this, u"IDD_INPUT_PASSWORD");
    TranslatePromptText(m_pLabel, u"IDD_INPUT_PASSWORD_STC_USER_PASSWORD");
    TranslatePromptText(m_pOk, u"IDD_INPUT_PASSWORD_BTN_OK");
    TranslatePromptText(m_pCancel, u"IDD_INPUT_PASSWORD_BTN_CANCEL");
    m_pEdit->setFocus();
    return true;
}

void CInputPasswordDlg::OnOK()
{
    // An earlier password is wiped before the assignment, which could otherwise release its old
    // buffer with the characters still in it.
    WipeSecret(m_strPassword);
    m_strPassword = TakeEditText(m_pEdit);
    EndDialog(IDOK);
}

void CInputPasswordDlg::OnCancel()
{
    // The text is taken out of the edit even on Cancel, so that there is a string to wipe.
    WString dropped = TakeEditText(m_pEdit);
    WipeSecret(dropped);
    EndDialog(IDCANCEL);
}

WString CInputPasswordDlg::TakePassword()
{
    WString password = std::move(m_strPassword);
    // A moved-from string has unspecified content; clearing it makes a second call return an empty
    // text.
    m_strPassword.clear();
    return password;
}
