/*
 * Lets the user choose where a copy or move goes, how access rights and existing files are
 * treated, and which files the mask admits. The constructor builds the controls with English
 * texts; OnInitDialog then loads the string table texts, the destination history and the saved
 * masks, so the options and the public input members have to be set before the dialog runs.
 * Results reach the public members only in OnOK. The last row of the destination list is a command
 * that clears the history, and FillDestinations, OnDestinationChosen and OnOK have to agree on its
 * place and text.
 */
#include "filemanager/operations/ui/FileCopyDlg.h"

#include "app/core/AppStringTable.h"
#include "filemanager/operations/ui/OperationTexts.h"
#include "app/core/ProgramOptions.h"
#include "filemanager/controls/XTPErrComboBox.h"
#include "filemanager/operations/CopyDialogRules.h"
#include "jobs/setup/ui/DefineMask.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/SafeFileIcons.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

// Both hooks are static and start empty, so setting one affects every instance of the dialog;
// OnBrowse and OnMaskSettings test them before each call and otherwise open the real dialog.
std::function<bool(QWidget*, WString&, CProgramOptions*)> CFileCopyDlg::s_editMask;
std::function<WString(QWidget*, const WString&)> CFileCopyDlg::s_browseFolder;

using namespace operations_ui;

CFileCopyDlg::CFileCopyDlg(bool copy, QWidget* pParent) : CDialog(pParent), m_bCopy(copy)
{
    setObjectName(QStringLiteral("CFileCopyDlg"));
    SetPlacementKey(u"IDD_FILE_COPY");
    setWindowTitle(QStringLiteral("Copy"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    m_pToLabel = WithId(new QLabel(QStringLiteral("Copy x file(s) to:"), this), 1037);
    layout->addWidget(m_pToLabel);
    auto* toRow = new QHBoxLayout;
    m_pTo = WithId(new XTPErrComboBox(this), 1036);
    m_pTo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // A long destination stays whole; the field scrolls.
    m_pTo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With this adjust policy the width hint comes from these 30 characters and not from the
    // longest history folder, so a deep path does not widen the dialog.
    m_pTo->setMinimumContentsLength(30);
    m_pTo->setMaxVisibleItems(16);
    m_pToLabel->setBuddy(m_pTo);
    m_pBrowse = WithId(new QToolButton(this), 1100);
    m_pBrowse->setText(QStringLiteral("..."));
    m_pBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    toRow->addWidget(m_pTo, 1);
    toRow->addWidget(m_pBrowse);
    layout->addLayout(toRow);

    auto* grid = new QGridLayout;
    m_pSecurityLabel = WithId(new QLabel(QStringLiteral("&Access rights:"), this), 1038);
    m_pSecurity = WithId(new QComboBox(this), 1039);
    // OnOK stores the row number itself in m_nSecurity, so the order of the items is part of the
    // contract: "Inherit" is row 2 and yields 2. A new entry belongs at the end, and the list must
    // not be sorted.
    m_pSecurity->addItems({QStringLiteral("Default"), QStringLiteral("Copy"),
                           QStringLiteral("Inherit")});
    m_pSecurityLabel->setBuddy(m_pSecurity);
    m_pExistingLabel = WithId(new QLabel(QStringLiteral("Already e&xisting files:"), this), 1040);
    m_pExisting = WithId(new QComboBox(this), 1041);
    // The row number becomes m_nExisting in the same way: "Skip" yields 2 and "Only newer file(s)"
    // yields 4.
    m_pExisting->addItems({QStringLiteral("Ask"), QStringLiteral("Overwrite"),
                           QStringLiteral("Skip"), QStringLiteral("Append"),
                           QStringLiteral("Only newer file(s)")});
    m_pExistingLabel->setBuddy(m_pExisting);
    grid->addWidget(m_pSecurityLabel, 0, 0);
    grid->addWidget(m_pSecurity, 1, 0);
    grid->addWidget(m_pExistingLabel, 0, 1);
    grid->addWidget(m_pExisting, 1, 1);
    layout->addLayout(grid);

    m_pMaskLabel = WithId(new QLabel(QStringLiteral("File mask:"), this), 1014);
    layout->addWidget(m_pMaskLabel);
    auto* maskRow = new QHBoxLayout;
    m_pMask = WithId(new XTPErrComboBox(this), 1013);
    m_pMask->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pMaskLabel->setBuddy(m_pMask);
    m_pMaskButton = WithId(new QToolButton(this), 1021);
    m_pMaskButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_pMaskButton->setIconSize(QSize(16, 16));
    maskRow->addWidget(m_pMask, 1);
    maskRow->addWidget(m_pMaskButton);
    layout->addLayout(maskRow);
    layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);

    QObject::connect(m_pBrowse, &QToolButton::clicked, this, [this] { OnBrowse(); });
    QObject::connect(m_pMaskButton, &QToolButton::clicked, this, [this] { OnMaskSettings(); });
    // The activated signal comes only from a choice by the user. With currentIndexChanged, the
    // index changes made while the list is filled would reach OnDestinationChosen too.
    QObject::connect(m_pTo, qOverload<int>(&QComboBox::activated), this,
                     [this](int index) { OnDestinationChosen(index); });
    resize(460, 230);
}

CFileCopyDlg::~CFileCopyDlg() = default;

CProgramOptions& CFileCopyDlg::Options()
{
    return m_pOptions ? *m_pOptions : CProgramOptions::GetInstance();
}

bool CFileCopyDlg::OnInitDialog()
{
    // The text of the clear entry must be settled before FillDestinations appends it, and it is
    // kept because OnOK compares the field with it. The fallback keeps the row readable when the
    // table gives no text.
    m_strClearItem = CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY");
    if (m_strClearItem.empty())
        m_strClearItem = u"Clear history...";
    FillDestinations();
    // This has to follow FillDestinations, which ends by setting the index to -1 and so empties
    // the edit field.
    m_pTo->setEditText(Q(m_strTo));
    m_pSecurity->setCurrentIndex(0);
    m_pExisting->setCurrentIndex(0);

    if (m_bCopy)
    {
        setWindowTitle(Text(u"IDD_FILE_COPY", u"Copy"));
        m_pToLabel->setText(
            CopyLabel(u"IDD_FILE_COPY_DIALOG_STC_COPY_INFO_LABEL", u"Copy x file(s) to:"));
    }
    else
    {
        setWindowTitle(Text(u"IDD_FILE_MOVE", u"Move"));
        m_pToLabel->setText(
            CopyLabel(u"IDD_FILE_COPY_DIALOG_STC_MOVE_INFO_LABEL", u"Move x file(s) to:"));
    }
    m_pOk->setText(Text(u"IDD_FILE_COPY_DIALOG_BTN_OK", u"OK"));
    m_pCancel->setText(Text(u"IDD_FILE_COPY_DIALOG_BTN_CANCEL", u"Cancel"));
    m_pSecurityLabel->setText(
        Text(u"IDD_FILE_COPY_DIALOG_STC_ACCESS_RIGHTS", u"&Access rights:"));
    m_pExistingLabel->setText(
        Text(u"IDD_FILE_COPY_DIALOG_STC_ALREADY_EXISTING_FILES", u"Already e&xisting files:"));
    m_pMaskLabel->setText(Text(u"IDD_FILE_COPY_DIALOG_STC_FILE_MASK", u"File mask:"));
    m_pMaskButton->setToolTip(Text(u"IDD_FILE_COPY_DIALOG_BTN_FILEMASK_SETTINGS", u"..."));

    m_pMask->clear();
    for (const WString& mask : Options().m_vecFileMasks)
        m_pMask->addItem(Q(mask));
    // Adding the first item to an empty combo box makes it current and copies it into the field.
    // Resetting both index and text makes the dialog open with no mask, while the saved ones stay
    // in the list.
    m_pMask->setCurrentIndex(-1);
    m_pMask->setEditText(QString());

    m_pTo->setFocus();
    m_pTo->lineEdit()->selectAll();
    // By the MFC convention, false says that the focus has already been placed, here on the
    // destination with its text selected so that typing replaces it.
    return false;
}

// With m_strItems empty the table text is shown as it is; otherwise that text serves as the format
// into which MakeCopyLabel puts the items.
QString CFileCopyDlg::CopyLabel(const WString& key, const WString& english) const
{
    const WString format = CAppStringTable::GetInstance().GetStringDef(key, english);
    return Q(m_strItems.empty() ? format : MakeCopyLabel(format, m_strItems));
}

// Rebuilds the list from the project history and appends the clear entry, which must stay last.
// With three folders they take rows 0 to 2 and the clear entry row 3; with none it is row 0. The
// edit field is empty afterwards, so callers set its text again.
void CFileCopyDlg::FillDestinations()
{
    m_pTo->clear();
    const QIcon folderIcon = GetSafeFileIconProvider().icon(QFileIconProvider::Folder);
    for (const WString& folder : ExistingHistoryFolders(Options().GetProjectHistory()))
        m_pTo->addItem(folderIcon, Q(folder));
    m_pTo->addItem(Q(m_strClearItem));
    m_pTo->setCurrentIndex(-1);
}

void CFileCopyDlg::OnDestinationChosen(int index)
{
    // A folder row needs no work here, as the combo box has already put its text into the field.
    // With three folders the count is 4, so only index 3 goes on to clear the history.
    if (index != m_pTo->count() - 1)
        return;
    // The clear entry empties the history; what was typed stays the
    // destination.
    Options().ResetProjectHistoryTo({});
    FillDestinations();
    m_pTo->setEditText(Q(m_strTo));
}

void CFileCopyDlg::OnBrowse()
{
    const WString start = m_pTo->currentText().toStdU16String();
    WString chosen;
    if (s_browseFolder)
        chosen = s_browseFolder(this, start);
    else
    {
        CFileDialog dialog(this, QString(), Q(start));
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        // The list is tested as well as the result because front() on an empty list is undefined;
        // in that case chosen stays empty and the field keeps its text.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().front().toStdU16String();
    }
    if (!chosen.empty())
        m_pTo->setEditText(Q(chosen));
}

void CFileCopyDlg::OnMaskSettings()
{
    WString text = m_pMask->currentText().toStdU16String();
    // The text is passed in and changed in place, and the field is rewritten only when the editor
    // reports a change.
    const bool changed = s_editMask ? s_editMask(this, text, &Options())
                                    : EditMaskField(this, text, &Options());
    if (changed)
        m_pMask->setEditText(Q(text));
}

void CFileCopyDlg::OnOK()
{
    m_strTo = m_pTo->currentText().toStdU16String();
    // The label of the clear entry is not a path, so if it stands in the field the destination is
    // returned empty, still with IDOK.
    if (m_strTo == m_strClearItem)
        m_strTo.clear();
    m_nSecurity = m_pSecurity->currentIndex();
    m_nExisting = m_pExisting->currentIndex();
    m_filter = ResolveCopyMask(Options(), m_pMask->currentText().toStdU16String(),
                               m_bFilterActive);
    EndDialog(IDOK);
}

// The result members keep what the caller put there, but a history cleared while the dialog was
// open stays cleared, since that went straight to the options.
void CFileCopyDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}
