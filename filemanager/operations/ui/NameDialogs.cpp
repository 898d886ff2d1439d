/*
 * Asks for a single name in an editable combo box that offers earlier names. One base class does
 * all the work: the constructor builds the controls, OnInitDialog fills them from the history and
 * the string table, and OnOK returns the name and updates the history. The derived classes only
 * supply texts, control ids and the choice of history list. SetOptions and m_strName take effect
 * only if set before the dialog runs.
 */
#include "filemanager/operations/ui/NameDialogs.h"

#include "app/core/ProgramOptions.h"
#include "filemanager/operations/PanelCreateRules.h"
#include "filemanager/operations/ui/OperationTexts.h"
#include "jobs/setup/ui/DialogButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace operations_ui;

// The struct is copied because the derived classes pass a temporary, and OnInitDialog needs the
// keys later. Only the pointers are copied, so the strings must outlive the dialog, as literals
// do.
CNameHistoryDlg::CNameHistoryDlg(const Texts& texts, bool folderHistory, QWidget* pParent)
    : CDialog(pParent), m_texts(texts), m_bFolderHistory(folderHistory)
{
    setObjectName(QString::fromUtf16(texts.key));
    SetPlacementKey(texts.key);
    setWindowTitle(QString::fromUtf16(texts.caption));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    auto* layout = new QVBoxLayout(this);
    m_pLabel = WithId(new QLabel(QString::fromUtf16(texts.label), this), texts.labelId);
    layout->addWidget(m_pLabel);
    m_pName = WithId(new QComboBox(this), texts.comboId);
    m_pName->setEditable(true);
    // The list keeps the history's order.
    m_pName->setInsertPolicy(QComboBox::NoInsert);
    m_pName->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_pName->setMaxVisibleItems(20);
    m_pLabel->setBuddy(m_pName);
    layout->addWidget(m_pName);
    layout->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);
    resize(480, 110);
}

CNameHistoryDlg::~CNameHistoryDlg() = default;

// Returns a reference into the options themselves, so that the update in OnOK changes the stored
// list and not a copy.
std::vector<WString>& CNameHistoryDlg::History()
{
    CProgramOptions& options = m_pOptions ? *m_pOptions : CProgramOptions::GetInstance();
    return m_bFolderHistory ? options.m_vecCreateFolderList : options.m_vecCreateFileList;
}

bool CNameHistoryDlg::OnInitDialog()
{
    const std::vector<WString>& history = History();
    m_pName->clear();
    for (const WString& name : history)
        m_pName->addItem(Q(name));
    // A preset name wins; otherwise the front entry is proposed. With the history "b.txt", "a.txt"
    // and no preset, the field opens with "b.txt".
    if (m_strName.empty() && !history.empty())
        m_strName = history.front();
    // Adding items to the empty list made the first one current, so the index is reset before the
    // text is set; the other order would wipe the text.
    m_pName->setCurrentIndex(-1);
    m_pName->setEditText(Q(m_strName));

    setWindowTitle(Text(m_texts.key, m_texts.caption));
    // The fallback is the text the control already has, so a missing key leaves the English
    // wording from the constructor.
    m_pLabel->setText(Text(m_texts.labelKey, m_pLabel->text().toStdU16String()));
    m_pOk->setText(Text(m_texts.okKey, m_pOk->text().toStdU16String()));
    m_pCancel->setText(Text(m_texts.cancelKey, m_pCancel->text().toStdU16String()));

    m_pName->setFocus();
    m_pName->lineEdit()->selectAll();
    return false;
}

void CNameHistoryDlg::OnOK()
{
    m_strName = m_pName->currentText().toStdU16String();
    // The name enters the history on OK, before the caller has tried to use it, so a name that
    // then fails is remembered as well.
    UpdateNameHistory(History(), m_strName);
    EndDialog(IDOK);
}

CCreateFile::CCreateFile(QWidget* pParent)
    : CNameHistoryDlg({u"IDD_CREATE_FILE", u"Editor", 1116, u"IDD_CREATE_FILE_STC_FILE_TO_EDIT",
                       u"File to edit:", 1117, u"IDD_CREATE_FILE_BTN_OK",
                       u"IDD_CREATE_FILE_BTN_CANCEL"},
                      false, pParent)
{
}

// Passing true selects the folder list, which keeps folder names out of the proposals for files.
CCreateFolder::CCreateFolder(QWidget* pParent)
    : CNameHistoryDlg({u"IDD_CREATE_FOLDER", u"Make folder", 1038,
                       u"IDD_CREATE_FOLDER_STC_CREATE_FOLDER", u"Create the folder:", 1039,
                       u"IDD_CREATE_FOLDER_BTN_OK", u"IDD_CREATE_FOLDER_BTN_CANCEL"},
                      true, pParent)
{
}

// Passing false shares the file list with CCreateFile, so a name entered in either dialog is
// offered in the other.
CRenameItem::CRenameItem(QWidget* pParent)
    : CNameHistoryDlg({u"IDD_RENAME_ITEM", u"Rename", 1136, u"IDD_RENAME_ITEM_STC_INPUT_NEW_NAME",
                       u"Input new name:", 1137, u"IDD_RENAME_ITEM_BTN_OK",
                       u"IDD_RENAME_ITEM_BTN_CANCEL"},
                      false, pParent)
{
}
