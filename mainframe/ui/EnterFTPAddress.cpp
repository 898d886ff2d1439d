/*
 * Takes an FTP address, user, password and transfer mode from the user and keeps the logins
 * entered before. OnInitDialog copies the public members into the fields and ReadFields copies
 * them back. While the dialog is open, a change of password or mode, or the user field losing the
 * focus, rewrites the address line from the fields. OnOK merges the login written in the address
 * with the fields and puts a new server at the front of m_vecHistory. The drop-down's rows follow
 * m_vecHistory by index, with one extra line at the end.
 */
#include "mainframe/ui/EnterFTPAddress.h"

#include "app/core/AppStringTable.h"
#include "base/Strings.h"
#include "mainframe/ui/UiText.h"
#include "mainframe/ui/UserPrompts.h"
#include "platform/SecretText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

IMPLEMENT_DYNAMIC(CEnterFTPAddress, CDialog)

namespace
{
WString TrimmedField(const QString& text)
{
    WString value = text.toStdU16String();
    Trim(value);
    return value;
}

// Just the text is lowered, so the part must be given in lower case.
bool ContainsNoCase(const WString& text, const WString& part)
{
    WString lower = text;
    MakeLower(lower);
    return lower.find(part) != WString::npos;
}

WString WithFtpScheme(const WString& address)
{
    return ContainsNoCase(address, u"ftp://") ? address : u"ftp://" + address;
}

// The address alone: without user, password and mode. An address that does
// not split keeps its text, without a password in it.
WString AddressOnly(const WString& address)
{
    WString scheme, user, password, host, port, path;
    bool active = false;
    // An address that does not split as it stands gets a second try with the scheme in front.
    if (SplitUrl(address, scheme, user, password, host, port, path, active) ||
        SplitUrl(u"ftp://" + address, scheme, user, password, host, port, path, active))
    {
        const WString built = BuildUrl(scheme, u"", u"", host, port, path, false);
        // SplitUrl may have filled this with the password from the address.
        WipeSecret(password);
        return built;
    }
    return StripUrlPassword(address);
}
} // namespace

CEnterFTPAddress::CEnterFTPAddress(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CEnterFTPAddress"));
    SetPlacementKey(u"IDD_ENTER_FTP_DLG");
    setWindowTitle(QStringLiteral("Enter FTP address"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QGridLayout(this);
    m_pAddressLabel =
        new QLabel(QStringLiteral("[&ftp://][user:password@]host[:port][!][/dir]"), this);
    m_pAddressLabel->setObjectName(QStringLiteral("1130"));
    m_pAddress = new QComboBox(this);
    m_pAddress->setObjectName(QStringLiteral("1129"));
    m_pAddress->setEditable(true);
    // Otherwise Enter would add the typed text as a row of its own, and the rows would no longer
    // match m_vecHistory.
    m_pAddress->setInsertPolicy(QComboBox::NoInsert);
    // What is typed is taken as typed, never completed from the list.
    m_pAddress->setCompleter(nullptr);
    m_pAddressLabel->setBuddy(m_pAddress);
    m_pUserLabel = new QLabel(QStringLiteral("&User:"), this);
    m_pUserLabel->setObjectName(QStringLiteral("1131"));
    m_pUser = new QComboBox(this);
    m_pUser->setObjectName(QStringLiteral("1132"));
    m_pUser->setEditable(true);
    m_pUser->setInsertPolicy(QComboBox::NoInsert);
    m_pUser->setCompleter(nullptr);
    m_pUserLabel->setBuddy(m_pUser);
    m_pPasswordLabel = new QLabel(QStringLiteral("&Password:"), this);
    m_pPasswordLabel->setObjectName(QStringLiteral("1133"));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("1134"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPasswordLabel->setBuddy(m_pPassword);
    m_pActive = new QCheckBox(QStringLiteral("&Active mode"), this);
    m_pActive->setObjectName(QStringLiteral("1135"));

    layout->addWidget(m_pAddressLabel, 0, 0, 1, 2);
    layout->addWidget(m_pAddress, 1, 0, 1, 2);
    layout->addWidget(m_pUserLabel, 2, 0);
    layout->addWidget(m_pUser, 2, 1);
    layout->addWidget(m_pPasswordLabel, 3, 0);
    layout->addWidget(m_pPassword, 3, 1);
    layout->addWidget(m_pActive, 4, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddPromptButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons, 6, 0, 1, 2);
    resize(420, 220);

    // activated comes from the user's choice and not from changes made in code, so refilling the
    // list does not lead back here.
    QObject::connect(m_pAddress, &QComboBox::activated, this,
                     [this](int index) { OnAddressChosen(index); });
    // textChanged also fires when code sets the text, which is why m_bUpdating exists. The mode
    // box uses clicked, which setChecked does not send.
    QObject::connect(m_pPassword, &QLineEdit::textChanged, this,
                     [this] { UpdateAddressText(); });
    QObject::connect(m_pActive, &QCheckBox::clicked, this, [this] { UpdateAddressText(); });
    // The combo box has the focus for its edit and hears the focus leave.
    m_pUser->installEventFilter(this);
}

CEnterFTPAddress::~CEnterFTPAddress()
{
    WipeSecret(m_strPassword);
}

WString CEnterFTPAddress::MakeHistoryLine(const FtpLoginInfo& entry)
{
    return AddressOnly(entry.m_strAddress);
}

// The result carries its own copy of the password; UpdateAddressText and OnOK wipe theirs when
// done.
FtpLoginInfo CEnterFTPAddress::GetFtpAddress() const
{
    FtpLoginInfo login;
    login.m_strAddress = WithFtpScheme(m_strAddress);
    login.m_strUser = m_strUser;
    login.m_strPassword = m_strPassword;
    login.m_bActiveMode = m_bActiveMode;
    return login;
}

bool CEnterFTPAddress::OnInitDialog()
{
    TranslatePromptText(this, u"IDD_ENTER_FTP_DLG");
    TranslatePromptText(m_pAddressLabel, u"IDD_ENTER_FTP_DLG_STC_FTP_ADDRESS");
    TranslatePromptText(m_pUserLabel, u"IDD_ENTER_FTP_DLG_STC_USER");
    TranslatePromptText(m_pPasswordLabel, u"IDD_ENTER_FTP_DLG_STC_PASSWORD");
    TranslatePromptText(m_pActive, u"IDD_ENTER_FTP_DLG_CHK_ACTIVE_MODE");
    TranslatePromptText(m_pOk, u"IDD_ENTER_FTP_DLG_BTN_OK");
    TranslatePromptText(m_pCancel, u"IDD_ENTER_FTP_DLG_BTN_CANCEL");
    // Filled before the edit text is set: the first item added to an empty combo box becomes
    // current and puts its text in the edit.
    FillAddressList();
    // Without the flag, setting a saved password would run UpdateAddressText and so ReadFields,
    // which would overwrite m_bActiveMode from the box before the box is set.
    m_bUpdating = true;
    m_pAddress->setEditText(Q(m_strAddress));
    m_pUser->setEditText(Q(m_strUser));
    m_pPassword->setText(Q(m_strPassword));
    m_pActive->setChecked(m_bActiveMode);
    m_bUpdating = false;
    m_pAddress->setFocus();
    return true;
}

// Entry i stands at row i. Three logins fill rows 0 to 2 and the clear line is row 3; with no
// history it is row 0.
void CEnterFTPAddress::FillAddressList()
{
    m_pAddress->clear();
    for (const FtpLoginInfo& entry : m_vecHistory)
        m_pAddress->addItem(Q(MakeHistoryLine(entry)));
    m_pAddress->addItem(
        Q(CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY")));
}

void CEnterFTPAddress::OnAddressChosen(int index)
{
    // The clear line is the list's last, whatever its text.
    if (index >= 0 && index == m_pAddress->count() - 1)
    {
        m_vecHistory.clear();
        FillAddressList();
        // After the refill the clear line is the sole row and has become current, so its text must
        // be taken out of the edit.
        m_pAddress->setCurrentIndex(-1);
        m_pAddress->setEditText(QString());
        return;
    }
    if (index < 0 || size_t(index) >= m_vecHistory.size() || m_pAddress->count() <= 1)
        return;
    const FtpLoginInfo& entry = m_vecHistory[size_t(index)];
    // The three fields change together; the address is rewritten once, after all of them hold the
    // chosen login.
    m_bUpdating = true;
    m_pUser->setEditText(Q(entry.m_strUser));
    m_pPassword->setText(Q(entry.m_strPassword));
    m_pActive->setChecked(entry.m_bActiveMode);
    m_bUpdating = false;
    UpdateAddressText();
}

void CEnterFTPAddress::ReadFields()
{
    m_strAddress = TrimmedField(m_pAddress->currentText());
    m_strUser = TrimmedField(m_pUser->currentText());
    // Wiped first, as assigning a new value need not overwrite all of the old characters.
    WipeSecret(m_strPassword);
    m_strPassword = TrimmedField(m_pPassword->text());
    m_bActiveMode = m_pActive->isChecked();
}

// Host, port and path come from the typed address, the user and the mode from the fields. An
// address that does not split is left as typed.
void CEnterFTPAddress::UpdateAddressText()
{
    if (m_bUpdating)
        return;
    ReadFields();
    FtpLoginInfo login = GetFtpAddress();
    WString scheme, user, password, host, port, path;
    bool active = false;
    if (SplitUrl(login.m_strAddress, scheme, user, password, host, port, path, active))
        m_pAddress->setEditText(
            Q(BuildUrl(scheme, login.m_strUser, u"", host, port, path, login.m_bActiveMode)));
    WipeSecret(password);
    WipeSecret(login.m_strPassword);
}

bool CEnterFTPAddress::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pUser && pEvent->type() == QEvent::FocusOut)
        UpdateAddressText();
    // The event is watched and not consumed, so the combo box still handles its loss of focus.
    return CDialog::eventFilter(pWatched, pEvent);
}

void CEnterFTPAddress::OnOK()
{
    ReadFields();
    FtpLoginInfo login = GetFtpAddress();
    // Parsed into a second object, so that an address that fails to parse leaves the login made
    // from the fields intact.
    FtpLoginInfo parsed;
    if (parsed.ParseUrl(login.m_strAddress))
    {
        // What the address leaves out comes from the fields: the password
        // always, the user when it was typed and Enter pressed at once (the
        // address takes the user only when the field loses the focus).
        if (parsed.m_strPassword.empty())
            parsed.m_strPassword = login.m_strPassword;
        if (parsed.m_strUser.empty())
            parsed.m_strUser = login.m_strUser;
        // From here login is the merged result and parsed holds the version from the fields, whose
        // password copy is wiped next.
        std::swap(login, parsed);
    }
    WipeSecret(parsed.m_strPassword);
    const WString key = AddressOnly(login.m_strAddress);
    bool known = CompareNoCase(key, u"ftp://") == 0;
    for (const FtpLoginInfo& entry : m_vecHistory)
        known = known || AddressOnly(entry.m_strAddress) == key;
    // The history gets its own copy, password included, so wiping login below does not affect it.
    // m_strPassword also stays, for GetFtpAddress after IDOK, until the destructor wipes it.
    if (!known)
        m_vecHistory.insert(m_vecHistory.begin(), login);
    WipeSecret(login.m_strPassword);
    EndDialog(IDOK);
}
