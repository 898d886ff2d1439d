/*
 * Collects the settings for a new archive. The constructor builds the widgets with English texts;
 * OnInitDialog then translates them, fills the format list and proposes a name from m_strName, so
 * that member must be set before the dialog runs. Picking another format rewrites the label and
 * the name and switches the encryption fields on or off. OnOK checks the volume size first, then
 * copies the fields into the public members and ends the dialog.
 */
#include "filemanager/operations/ui/AddFilesToArchive.h"

#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/operations/ArchiveJob.h"
#include "filemanager/operations/ui/OperationTexts.h"
#include "jobs/setup/ui/DialogButtons.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

using namespace operations_ui;

namespace
{
// XXX is the placeholder for the format name. The same text is the English fallback when the
// translated label is loaded.
const WChar kLabelTemplate[] = u"Add to XXX archive:";

// Swaps the first XXX of the template for the format. With "zip", find gives 7 and "Add to XXX
// archive:" becomes "Add to zip archive:". A translation without XXX comes back unchanged.
QString LabelFor(const WString& templ, const WString& format)
{
    WString text = templ;
    const size_t at = text.find(u"XXX");
    if (at != WString::npos)
        text.replace(at, 3, format);
    return Q(text);
}
} // namespace

CAddFilesToArchive::CAddFilesToArchive(QWidget* pParent) : CDialog(pParent)
{
    setObjectName(QStringLiteral("CAddFilesToArchive"));
    SetPlacementKey(u"IDD_ADDFILES2ARCHIVE_DLG");
    setWindowTitle(QStringLiteral("Add files to archive"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    m_pLabel = WithId(new QLabel(QString::fromStdU16String(kLabelTemplate), this), 1158);
    layout->addWidget(m_pLabel);
    m_pName = WithId(new XTPErrComboBox(this), 1159);
    m_pName->setEditable(true);
    m_pName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pName->setMinimumContentsLength(30);
    m_pLabel->setBuddy(m_pName);
    layout->addWidget(m_pName);

    auto* grid = new QGridLayout;
    m_pArchiverLabel = WithId(new QLabel(QStringLiteral("Select archiver:"), this), 1160);
    m_pArchivers = WithId(new QComboBox(this), 1161);
    m_pArchiverLabel->setBuddy(m_pArchivers);
    m_pMethodLabel = WithId(new QLabel(QStringLiteral("Compression method:"), this), 1164);
    m_pMethods = WithId(new QComboBox(this), 1165);
    // OnOK uses the position in this list as the index into kArchiveLevels, so adding or moving an
    // entry also means adapting that table and the bound of 6 there.
    m_pMethods->addItems({QStringLiteral("Store"), QStringLiteral("Fastest"),
                          QStringLiteral("Fast"), QStringLiteral("Normal"),
                          QStringLiteral("Maximum"), QStringLiteral("Ultra")});
    m_pMethodLabel->setBuddy(m_pMethods);
    m_pPasswordLabel = WithId(new QLabel(QStringLiteral("Enter password:"), this), 1162);
    m_pPassword = WithId(new QLineEdit(this), 1163);
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPasswordLabel->setBuddy(m_pPassword);
    m_pEncrypt = WithId(new QCheckBox(QStringLiteral("Encrypt file names"), this), 1135);
    m_pVolumeLabel = WithId(new QLabel(QStringLiteral("Split to volumes, bytes:"), this), 1166);
    m_pVolumes = WithId(new QComboBox(this), 1167);
    m_pVolumes->setEditable(true);
    m_pVolumeLabel->setBuddy(m_pVolumes);
    m_pVolumeError = new QLabel(this);
    m_pVolumeError->setObjectName(QStringLiteral("volumeError"));
    m_pVolumeError->setStyleSheet(QStringLiteral("color: #b00000"));
    m_pVolumeError->hide();
    grid->addWidget(m_pArchiverLabel, 0, 0);
    grid->addWidget(m_pArchivers, 1, 0);
    grid->addWidget(m_pPasswordLabel, 0, 1);
    grid->addWidget(m_pPassword, 1, 1);
    grid->addWidget(m_pMethodLabel, 2, 0);
    grid->addWidget(m_pMethods, 3, 0);
    grid->addWidget(m_pEncrypt, 3, 1);
    grid->addWidget(m_pVolumeLabel, 4, 0);
    grid->addWidget(m_pVolumes, 5, 0);
    grid->addWidget(m_pVolumeError, 5, 1);
    layout->addLayout(grid);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);

    QObject::connect(m_pArchivers, qOverload<int>(&QComboBox::currentIndexChanged), this,
                     [this](int index) { OnArchiverChanged(index); });
    resize(440, 250);
}

CAddFilesToArchive::~CAddFilesToArchive()
{
    std::fill(m_strPassword.begin(), m_strPassword.end(), WChar(0));
}

bool CAddFilesToArchive::OnInitDialog()
{
    setWindowTitle(Text(u"IDD_ADDFILES2ARCHIVE_DLG", u"Add files to archive"));
    m_pOk->setText(Text(u"IDD_ADDFILES2ARCHIVE_DLG_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_ADDFILES2ARCHIVE_DLG_BTN_CANCEL", u"Cancel"));
    m_pArchiverLabel->setText(
        Text(u"IDD_ADDFILES2ARCHIVE_DLG_STC_SELECT_ARCHIVER", u"Select archiver:"));
    m_pMethodLabel->setText(
        Text(u"IDD_ADDFILES2ARCHIVE_DLG_STC_COMPRESSION_METHOD", u"Compression method:"));
    m_pPasswordLabel->setText(
        Text(u"IDD_ADDFILES2ARCHIVE_DLG_STC_ENTER_PASSWORD", u"Enter password:"));
    m_pEncrypt->setText(
        Text(u"IDD_ADDFILES2ARCHIVE_DLG_CHK_ENCRYPT_FILE_NAMES", u"Encrypt file names"));
    m_pVolumeLabel->setText(
        Text(u"IDD_ADDFILES2ARCHIVE_DLG_STC_SPLIT_TO_VOLUMES", u"Split to volumes, bytes:"));
    m_strLabel = Text(u"IDD_ADDFILES2ARCHIVE_DLG_STC_ADD_TO_XXX_ARCHIVE", kLabelTemplate)
                     .toStdU16String();

    // Adding the first item to an empty list changes the current index, and the signal would make
    // OnArchiverChanged rewrite the name field too early. The flag mutes that handler; label, name
    // and encryption state are set by hand below.
    m_bFilling = true;
    m_pArchivers->clear();
    for (const WString& format : GetWritableArchiveFormats())
        m_pArchivers->addItem(Q(format));
    m_pArchivers->setCurrentIndex(m_pArchivers->count() > 0 ? 0 : -1);
    m_bFilling = false;
    // With no writable format this stays empty, and the name is shown as the caller gave it.
    const WString first =
        m_pArchivers->count() > 0 ? m_pArchivers->itemText(0).toStdU16String() : WString();
    m_pLabel->setText(LabelFor(m_strLabel, first));
    m_pName->setEditText(Q(first.empty() ? m_strName : ProposeArchiveName(m_strName, first)));
    // Index 3 is Normal, the same entry OnOK falls back on.
    m_pMethods->setCurrentIndex(3);
    m_pVolumes->clear();
    m_pVolumes->addItems({QStringLiteral("650M - CD"), QStringLiteral("700M - CD"),
                          QStringLiteral("4480M - DVD")});
    // The box selects its first item when items are added, which would put "650M - CD" in the
    // field. Dropping both index and text leaves the size blank until the user enters one.
    m_pVolumes->setCurrentIndex(-1);
    m_pVolumes->setEditText(QString());
    UpdateEncryption();
    m_pName->setFocus();
    return false;
}

// Follows a change of format. The new name is made from the text now in the field, not from
// m_strName, so what the user typed is carried over. An index below 0 means that no format is
// selected.
void CAddFilesToArchive::OnArchiverChanged(int index)
{
    if (m_bFilling || index < 0)
        return;
    const WString format = m_pArchivers->itemText(index).toStdU16String();
    // m_strLabel is empty until OnInitDialog has loaded it; the English template stands in until
    // then.
    m_pLabel->setText(LabelFor(m_strLabel.empty() ? WString(kLabelTemplate) : m_strLabel, format));
    m_pName->setEditText(Q(SwitchArchiveName(m_pName->currentText().toStdU16String(), format)));
    UpdateEncryption();
}

// Reads the format from the list, so the selection must be in place before the call. Disabling a
// field keeps its content: a typed password is back when the user returns to a format that
// encrypts.
void CAddFilesToArchive::UpdateEncryption()
{
    const WString format = m_pArchivers->currentText().toStdU16String();
    const bool encrypts = ArchiveFormatEncrypts(format);
    m_pPassword->setEnabled(encrypts);
    m_pPasswordLabel->setEnabled(encrypts);
    m_pEncrypt->setEnabled(ArchiveFormatEncryptsNames(format));
}

void CAddFilesToArchive::OnOK()
{
    const WString volumeText = m_pVolumes->currentText().toStdU16String();
    // No result member is written until the size has parsed, so a refused text leaves them as they
    // were. The starting value -1 equals the default of m_nVolumeSize.
    int64_t volume = -1;
    if (!ParseVolumeText(volumeText, volume))
    {
        // The dialog stays open: a size the job would refuse is said here.
        m_pVolumeError->setText(
            QStringLiteral("Not a volume size of at least 64K: ") + m_pVolumes->currentText());
        m_pVolumeError->show();
        m_pVolumes->setFocus();
        return;
    }
    m_nVolumeSize = volume;
    m_strArchive = m_pName->currentText().toStdU16String();
    m_strFormat = m_pArchivers->currentText().toStdU16String();
    const int method = m_pMethods->currentIndex();
    // currentIndex is -1 when nothing is selected. Such an index, or one past 5, is read as entry
    // 3, which keeps the access inside the six levels.
    m_nLevel = kArchiveLevels[method >= 0 && method < 6 ? method : 3];
    const bool encrypts = ArchiveFormatEncrypts(m_strFormat);
    // The disabled field can still hold a password typed for another format, so it is dropped here
    // when the chosen format does not encrypt. The isEnabled test below does the same for a tick
    // left in the names box.
    m_strPassword = encrypts ? m_pPassword->text().toStdU16String() : WString();
    m_bEncryptNames = m_pEncrypt->isEnabled() && m_pEncrypt->isChecked();
    EndDialog(IDOK);
}
