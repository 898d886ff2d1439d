/*
 * Builds the mail settings dialog in code and moves values between its widgets and a
 * CEmailsConfigurationModel. The constructor creates and wires the widgets; OnInitDialog then
 * fills the lists, shows the model's values and greys what does not apply. Edits stay in the
 * widgets, apart from a picked connection type, which goes straight to the model to refresh the
 * port. OnOK reads the widgets back, has the model validate them and only then writes the settings
 * object. Widgets are registered by numeric id in m_controls, which translation, enabling and
 * GetControl share.
 */
#include "email/ui/EmailsConfiguration.h"

#include "app/core/ProgramOptions.h"
#include "email/ui/TranslateControls.h"
#include "mainframe/ui/UiText.h"
#include "platform/ui/WinApp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

IMPLEMENT_DYNCREATE(CEmailsConfiguration, CDialog)

CEmailsConfiguration::CEmailsConfiguration(QWidget* pParent, CProgramOptions* pOptions)
    : CDialog(pParent), m_options(pOptions ? *pOptions : CProgramOptions::GetInstance()),
      m_model(m_options)
{
    // m_options is a reference, so a settings object passed in must outlive the dialog. The class
    // declares it before m_model because the model is built from it and members are initialised in
    // declaration order.
    setObjectName(QStringLiteral("CEmailsConfiguration"));
    BuildControls();
}

CEmailsConfiguration::~CEmailsConfiguration() = default;

// Returns nullptr for an id that keep did not register. That includes 0, which has a translation
// key but no widget.
QWidget* CEmailsConfiguration::GetControl(int id) const
{
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

// Creates the widgets with empty lists; the items come later from FillLists. The handlers are
// connected at the end, when the widgets they touch all exist.
void CEmailsConfiguration::BuildControls()
{
    setWindowTitle(QStringLiteral("Configuration"));
    m_keys[0] = u"IDD_EMAILS_CONFIGURATION";
    // Registers a widget under its resource id. The object name is the same id as text, so the
    // name field is also found as "1217". Without a key the widget stays out of m_keys, as the
    // edits and lists do: their content is data, not a caption.
    auto keep = [this](int id, QWidget* widget, const WChar* key = nullptr)
    {
        widget->setObjectName(QString::number(id));
        m_controls[id] = widget;
        if (key)
            m_keys[id] = key;
        return widget;
    };
    // The buddy takes the focus when the label's & shortcut is pressed. It has to exist before its
    // label, which is why the fields of a group are created ahead of its grid rows.
    auto label = [&](int id, const char* text, const WChar* key, QWidget* buddy)
    {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        l->setBuddy(buddy);
        keep(id, l, key);
        return l;
    };
    auto edit = [&](int id)
    {
        auto* e = new QLineEdit(this);
        keep(id, e);
        return e;
    };
    auto combo = [&](int id)
    {
        auto* c = new QComboBox(this);
        keep(id, c);
        return c;
    };
    auto check = [&](int id, const char* text, const WChar* key)
    {
        auto* c = new QCheckBox(QString::fromUtf8(text), this);
        keep(id, c, key);
        return c;
    };

    auto* layout = new QVBoxLayout(this);

    auto* sender = new QGroupBox(QStringLiteral("Sender"), this);
    keep(1239, sender, u"IDD_EMAILS_CONFIGURATION_STC_SENDER");
    auto* senderGrid = new QGridLayout(sender);
    // Qt's default Tab order is the order of creation, so creating the fields from top to bottom
    // also sets how the keyboard walks through them.
    m_pName = static_cast<QLineEdit*>(edit(1217));
    m_pAddress = static_cast<QLineEdit*>(edit(1218));
    m_pLogon = static_cast<QComboBox*>(combo(1219));
    m_pUserName = static_cast<QLineEdit*>(edit(1221));
    m_pPassword = static_cast<QLineEdit*>(edit(1223));
    // Only the display is masked; text() still returns what was typed, which is what ReadControls
    // relies on.
    m_pPassword->setEchoMode(QLineEdit::Password);
    senderGrid->addWidget(label(1240, "&Name:", u"IDD_EMAILS_CONFIGURATION_STC_NAME", m_pName), 0, 0);
    senderGrid->addWidget(m_pName, 0, 1);
    senderGrid->addWidget(label(1241, "&Address:", u"IDD_EMAILS_CONFIGURATION_STC_ADDRESS", m_pAddress), 1, 0);
    senderGrid->addWidget(m_pAddress, 1, 1);
    senderGrid->addWidget(label(1242, "Authentication Method:",
                                u"IDD_EMAILS_CONFIGURATION_STC_AUTHENTICATION_METHOD", m_pLogon),
                          2, 0);
    senderGrid->addWidget(m_pLogon, 2, 1);
    senderGrid->addWidget(label(1220, "&Username:", u"IDD_EMAILS_CONFIGURATION_STC_PROMPT_USERNAME",
                                m_pUserName),
                          3, 0);
    senderGrid->addWidget(m_pUserName, 3, 1);
    senderGrid->addWidget(label(1222, "&Password:", u"IDD_EMAILS_CONFIGURATION_STC_PROMPT_PASSWORD",
                                m_pPassword),
                          4, 0);
    senderGrid->addWidget(m_pPassword, 4, 1);
    layout->addWidget(sender);

    auto* server = new QGroupBox(QStringLiteral("Server"), this);
    keep(1243, server, u"IDD_EMAILS_CONFIGURATION_STC_SERVER");
    auto* serverGrid = new QGridLayout(server);
    m_pHost = static_cast<QLineEdit*>(edit(1224));
    // The pattern below also accepts an empty field and any number of digits, so "" and "99999"
    // can both be entered. The text is judged later, by Validate in OnOK.
    m_pPort = static_cast<QLineEdit*>(edit(1225));
    // Digits only, as the field always took.
    m_pPort->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_pPort));
    m_pConnectionType = static_cast<QComboBox*>(combo(1226));
    serverGrid->addWidget(label(1244, "&Host Name / Address:",
                                u"IDD_EMAILS_CONFIGURATION_STC_HOST_NAME_ADDRESS", m_pHost),
                          0, 0);
    serverGrid->addWidget(m_pHost, 0, 1);
    serverGrid->addWidget(label(1245, "P&ort Number:", u"IDD_EMAILS_CONFIGURATION_STC_PORT", m_pPort), 1, 0);
    serverGrid->addWidget(m_pPort, 1, 1);
    serverGrid->addWidget(label(1246, "&Connection Type:",
                                u"IDD_EMAILS_CONFIGURATION_STC_CONNECTION_TYPE", m_pConnectionType),
                          2, 0);
    serverGrid->addWidget(m_pConnectionType, 2, 1);
    m_pAllowUnencryptedLogon = static_cast<QCheckBox*>(
        check(IDC_ALLOW_UNENCRYPTED_LOGON, "Allow logon &without encryption",
              u"IDD_EMAILS_CONFIGURATION_CHK_ALLOW_UNENCRYPTED_LOGON"));
    m_pAllowUnencryptedLogon->setToolTip(
        QStringLiteral("Lets the user name and password go to a server over a connection "
                       "that is not encrypted, where anyone on the way can read them."));
    serverGrid->addWidget(m_pAllowUnencryptedLogon, 3, 0, 1, 2);
    layout->addWidget(server);

    auto* misc = new QGroupBox(QStringLiteral("Misc"), this);
    keep(1247, misc, u"IDD_EMAILS_CONFIGURATION_STC_MISC");
    auto* miscGrid = new QGridLayout(misc);
    // Although hidden further down, this box is still set by ShowValues and read by ReadControls.
    // That round trip is what carries the stored choice through an OK.
    m_pAutoDial = static_cast<QCheckBox*>(
        check(1227, "Auto Connect to the Internet", u"IDD_EMAILS_CONFIGURATION_CHK_AUTOCONNECT"));
    m_pBindTo = static_cast<QComboBox*>(combo(1228));
    m_pEncoding = static_cast<QComboBox*>(combo(1229));
    m_pMime = static_cast<QCheckBox*>(
        check(1230, "Send all messages &MIME encoded", u"IDD_EMAILS_CONFIGURATION_CHK_MIME"));
    m_pHtml = static_cast<QCheckBox*>(
        check(1231, "Send all messages as H&TML", u"IDD_EMAILS_CONFIGURATION_CHK_HTML"));
    m_pPriority = static_cast<QComboBox*>(combo(1232));
    m_pDsn = static_cast<QCheckBox*>(check(1233, "DSN", u"IDD_EMAILS_CONFIGURATION_CHK_DSN"));
    m_pDsnSuccess = static_cast<QCheckBox*>(
        check(1234, "SUCCESS", u"IDD_EMAILS_CONFIGURATION_CHK_DSN_SUCCESS"));
    m_pDsnFailure = static_cast<QCheckBox*>(
        check(1235, "FAILURE", u"IDD_EMAILS_CONFIGURATION_CHK_DSN_FAILURE"));
    m_pDsnDelay = static_cast<QCheckBox*>(
        check(1236, "DELAY", u"IDD_EMAILS_CONFIGURATION_CHK_DSN_DELAY"));
    m_pDsnHeaders = static_cast<QCheckBox*>(check(1237, "DSN Includes Headers Only",
                                                  u"IDD_EMAILS_CONFIGURATION_CHK_DSN_HEADERS"));
    m_pMdn = static_cast<QCheckBox*>(check(1238, "MDN", u"IDD_EMAILS_CONFIGURATION_CHK_MDN"));
    miscGrid->addWidget(m_pAutoDial, 0, 0, 1, 2);
    // Dial-up before sending means nothing here: the system keeps the
    // network up. The stored choice is kept as it is.
    m_pAutoDial->hide();
    miscGrid->addWidget(label(1248, "Bind to:", u"IDD_EMAILS_CONFIGURATION_STC_BIND_TO", m_pBindTo), 1, 0);
    miscGrid->addWidget(m_pBindTo, 1, 1);
    miscGrid->addWidget(label(1249, "Encoding:", u"IDD_EMAILS_CONFIGURATION_STC_ENCODING", m_pEncoding), 2, 0);
    miscGrid->addWidget(m_pEncoding, 2, 1);
    miscGrid->addWidget(m_pMime, 3, 0, 1, 2);
    miscGrid->addWidget(m_pHtml, 4, 0, 1, 2);
    miscGrid->addWidget(label(1250, "Message Priority:",
                              u"IDD_EMAILS_CONFIGURATION_STC_MESSAGE_PRIORITY", m_pPriority),
                        5, 0);
    miscGrid->addWidget(m_pPriority, 5, 1);
    auto* dsnRow = new QHBoxLayout;
    dsnRow->addWidget(m_pDsn);
    dsnRow->addWidget(m_pDsnSuccess);
    dsnRow->addWidget(m_pDsnFailure);
    dsnRow->addWidget(m_pDsnDelay);
    dsnRow->addStretch(1);
    miscGrid->addLayout(dsnRow, 6, 0, 1, 2);
    miscGrid->addWidget(m_pDsnHeaders, 7, 0, 1, 2);
    miscGrid->addWidget(m_pMdn, 8, 0, 1, 2);
    layout->addWidget(misc);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    keep(IDOK, buttons->button(QDialogButtonBox::Ok), u"IDD_EMAILS_CONFIGURATION_BTN_OK");
    keep(IDCANCEL, buttons->button(QDialogButtonBox::Cancel), u"IDD_EMAILS_CONFIGURATION_BTN_CANCEL");
    // Both buttons end in the dialog's own handlers, so OnOK can refuse to close while a field is
    // wrong.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { OnOK(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { OnCancel(); });
    layout->addWidget(buttons);

    // currentIndexChanged also fires for changes made in code. It first runs UpdateLogonState
    // during FillLists, when adding the first item moves the index from -1 to 0.
    connect(m_pLogon, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { UpdateLogonState(); });
    // activated fires only for a choice by the user, so selecting the stored type in ShowValues
    // does not disturb the stored port. After a choice the field shows the model's port, and a
    // typed number that has not reached the model is replaced.
    connect(m_pConnectionType, qOverload<int>(&QComboBox::activated), this,
            [this](int index)
            {
                m_model.SetConnectionType(index);
                m_pPort->setText(QString::number(m_model.m_nPort));
            });
    // Ticking HTML ticks MIME too, but clearing HTML leaves MIME alone. clicked does not fire for
    // setChecked, so stored values are shown as they are, even HTML without MIME.
    connect(m_pHtml, &QCheckBox::clicked, this,
            [this](bool checked)
            {
                if (checked)
                    m_pMime->setChecked(true);
            });
    connect(m_pDsn, &QCheckBox::clicked, this, [this] { UpdateDsnState(); });
}

// Must run once and before ShowValues: an index can only be selected when its row exists, and a
// second run would append every item again.
void CEmailsConfiguration::FillLists()
{
    for (const auto& item : CEmailsConfigurationModel::GetLogonMethods())
        m_pLogon->addItem(Q(item.text), item.code);
    // count() is taken before the item is added, so the rows carry 0, 1, 2 and so on as their
    // data.
    for (const auto& encoding : CEmailsConfigurationModel::GetEncodings())
        m_pEncoding->addItem(Q(encoding.friendlyName), m_pEncoding->count());
    for (const auto& item : CEmailsConfigurationModel::GetPriorities())
        m_pPriority->addItem(Q(item.text), item.code);
    for (const auto& item : CEmailsConfigurationModel::GetConnectionTypes())
        m_pConnectionType->addItem(Q(item.text), item.code);
    for (const WString& address : CEmailsConfigurationModel::GetBindAddresses())
        m_pBindTo->addItem(Q(address));
    // The first address is the fallback; ShowValues moves away from it only when it finds the
    // stored one.
    m_pBindTo->setCurrentIndex(0);
}

// Copies the model into the widgets without validating. Selecting a logon method here triggers
// UpdateLogonState, while the check boxes set by code trigger nothing.
void CEmailsConfiguration::ShowValues()
{
    m_pName->setText(Q(m_model.m_strName));
    m_pAddress->setText(Q(m_model.m_strAddress));
    m_pUserName->setText(Q(m_model.m_strUserName));
    m_pPassword->setText(Q(m_model.m_strPassword));
    m_pHost->setText(Q(m_model.m_strHost));
    m_pPort->setText(QString::number(m_model.m_nPort));
    // A stored code the list does not hold shows "???".
    m_pLogon->setPlaceholderText(Q(CEmailsConfigurationModel::kUnknownItem));
    m_pLogon->setCurrentIndex(m_model.GetLogonIndex());
    m_pPriority->setPlaceholderText(Q(CEmailsConfigurationModel::kUnknownItem));
    m_pPriority->setCurrentIndex(m_model.GetPriorityIndex());
    // The type is used directly as the row number. With three rows, 0 to 2 select a row, while 3
    // or -1 would select none.
    m_pConnectionType->setCurrentIndex(m_model.m_nConnectionType >= 0 &&
                                               m_model.m_nConnectionType < m_pConnectionType->count()
                                           ? m_model.m_nConnectionType
                                           : -1);
    // The address is looked up by its whole text. If the list does not hold it, for example
    // because the machine's addresses have changed, the first row stays selected and is what
    // ReadControls reads.
    const int bind = m_pBindTo->findText(Q(m_model.GetBindAddressText()), Qt::MatchExactly);
    if (bind >= 0)
        m_pBindTo->setCurrentIndex(bind);
    // A negative index means no matching encoding, and the row selected while the list was filled
    // stays.
    const int encoding = m_model.GetEncodingIndex();
    if (encoding >= 0)
        m_pEncoding->setCurrentIndex(encoding);
    m_pAutoDial->setChecked(m_model.m_bAutoDial);
    m_pMime->setChecked(m_model.m_bMime);
    m_pHtml->setChecked(m_model.m_bHtml);
    m_pDsn->setChecked(m_model.m_bDsn);
    m_pDsnSuccess->setChecked(m_model.m_bDsnSuccess);
    m_pDsnFailure->setChecked(m_model.m_bDsnFailure);
    m_pDsnDelay->setChecked(m_model.m_bDsnDelay);
    m_pDsnHeaders->setChecked(m_model.m_bDsnHeaders);
    m_pMdn->setChecked(m_model.m_bMdn);
    m_pAllowUnencryptedLogon->setChecked(m_model.m_bAllowUnencryptedLogon);
}

void CEmailsConfiguration::Translate()
{
    TranslateControls(*this, m_keys, m_controls);
}

// The order matters: the lists must be filled before values are selected in them, and the values
// must be shown before the two update methods look at them. UpdateDsnState has to be called here
// because setChecked does not emit the clicked signal it is connected to.
bool CEmailsConfiguration::OnInitDialog()
{
    FillLists();
    ShowValues();
    UpdateLogonState();
    UpdateDsnState();
    Translate();
    return true;
}

// Enables the user name and password fields together with their labels, 1220 and 1222. An unknown
// stored method gives index -1, which counts as needing a logon. at() throws for an unregistered
// id, so these four must stay registered in BuildControls.
void CEmailsConfiguration::UpdateLogonState()
{
    // Asked for unless "None" (the first item) is chosen.
    const bool enabled = m_pLogon->currentIndex() != 0;
    for (const int id : {1220, 1221, 1222, 1223})
        m_controls.at(id)->setEnabled(enabled);
}

// Greys the dependent boxes without clearing them. With DSN off and SUCCESS ticked, ReadControls
// still stores both states, and ticking DSN again brings the old choice back.
void CEmailsConfiguration::UpdateDsnState()
{
    const bool enabled = m_pDsn->isChecked();
    for (QCheckBox* box : {m_pDsnSuccess, m_pDsnFailure, m_pDsnDelay, m_pDsnHeaders})
        box->setEnabled(enabled);
}

// Changes the model only, so the settings stay untouched if validation then fails. The port is
// left out here and handed to Validate as text.
void CEmailsConfiguration::ReadControls()
{
    m_model.m_strName = W(m_pName->text());
    m_model.m_strAddress = W(m_pAddress->text());
    m_model.SetLogonIndex(m_pLogon->currentIndex());
    m_model.m_strUserName = W(m_pUserName->text());
    m_model.m_strPassword = W(m_pPassword->text());
    m_model.m_strHost = W(m_pHost->text());
    // With nothing selected the index is -1, which is stored as 0, the first type.
    m_model.m_nConnectionType = std::max(0, m_pConnectionType->currentIndex());
    m_model.m_bAutoDial = m_pAutoDial->isChecked();
    m_model.SetBindAddressText(W(m_pBindTo->currentText()));
    m_model.SetEncodingIndex(m_pEncoding->currentIndex());
    m_model.m_bMime = m_pMime->isChecked();
    m_model.m_bHtml = m_pHtml->isChecked();
    m_model.SetPriorityIndex(m_pPriority->currentIndex());
    m_model.m_bDsn = m_pDsn->isChecked();
    m_model.m_bDsnSuccess = m_pDsnSuccess->isChecked();
    m_model.m_bDsnFailure = m_pDsnFailure->isChecked();
    m_model.m_bDsnDelay = m_pDsnDelay->isChecked();
    m_model.m_bDsnHeaders = m_pDsnHeaders->isChecked();
    m_model.m_bMdn = m_pMdn->isChecked();
    m_model.m_bAllowUnencryptedLogon = m_pAllowUnencryptedLogon->isChecked();
}

void CEmailsConfiguration::OnOK()
{
    ReadControls();
    WString message;
    // Validate names the first field to correct and fills in the message, or returns FieldNone.
    const CEmailsConfigurationModel::Field field = m_model.Validate(W(m_pPort->text()), message);
    if (field != CEmailsConfigurationModel::FieldNone)
    {
        AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        // Any field other than port, address or host falls through to the user name, so a new
        // Field value needs a branch of its own here.
        QLineEdit* edit = field == CEmailsConfigurationModel::FieldPort      ? m_pPort
                          : field == CEmailsConfigurationModel::FieldAddress ? m_pAddress
                          : field == CEmailsConfigurationModel::FieldHost    ? m_pHost
                                                                              : m_pUserName;
        edit->setFocus();
        edit->selectAll();
        // Returning without calling the base class keeps the dialog open with the text as typed.
        return;
    }
    // The only place where the edits reach the settings object, so it must come after validation
    // and before the dialog closes.
    m_model.SaveTo(m_options);
    CDialog::OnOK();
}
