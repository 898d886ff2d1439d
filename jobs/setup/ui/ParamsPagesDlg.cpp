#include "jobs/setup/ui/ParamsPagesDlg.h"

#include "app/core/AppStringTable.h"
#include "base/Strings.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyTree.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

IMPLEMENT_DYNAMIC(CParamsPagesDlg, CDialog)

CParamsPagesDlg::CParamsPagesDlg(QWidget* pParent) : CDialog(pParent)
{
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    m_pTree = new CPropertyTree(this);
    m_pTree->setObjectName(QStringLiteral("1002"));
    m_pTree->SetDlgCtrlID(1002);
    m_pTree->setFixedWidth(210);
    body->addWidget(m_pTree);
    m_pPageArea = new QWidget(this);
    m_pPageArea->setObjectName(QStringLiteral("1001"));
    m_pPages = new QGridLayout(m_pPageArea);
    m_pPages->setContentsMargins(0, 0, 0, 0);
    body->addWidget(m_pPageArea, 1);
    layout->addLayout(body, 1);

    auto* separator = new QFrame(this);
    separator->setObjectName(QStringLiteral("1003"));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    layout->addWidget(separator);

    auto* buttons = new QHBoxLayout;
    m_pCreate = new QPushButton(this);
    m_pCreate->setObjectName(QStringLiteral("1020"));
    m_pCreate->setAutoDefault(false);
    buttons->addWidget(m_pCreate);
    buttons->addStretch(1);
    AddOkCancelButtons(this, buttons, m_pOk, m_pCancel);
    layout->addLayout(buttons);
    QObject::connect(m_pCreate, &QPushButton::clicked, this, [this] { OnCreateButton(); });
    resize(640, 460);
}

CParamsPagesDlg::~CParamsPagesDlg() = default;

QTreeWidgetItem* CParamsPagesDlg::AddPage(const WString& caption, QTreeWidgetItem* pParent,
                                          QWidget* pPage, bool bParentShowsIt)
{
    if (pPage)
    {
        pPage->setParent(m_pPageArea);
        m_pPages->addWidget(pPage, 0, 0);
        pPage->hide();
    }
    QTreeWidgetItem* item = m_pTree->InsertItem(caption, pParent, pPage);
    if (bParentShowsIt && pParent)
        m_pTree->SetItemPage(pParent, pPage);
    return item;
}

bool CreateParamsFoldersList(CParamsPagesDlg& dialog, QTreeWidgetItem* pParent,
                             const std::vector<WString>& folders)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto* holder = new CHolderListBoxEx(dialog.GetPageArea());
    holder->SetDlgCtrlID(1000);
    holder->setObjectName(QStringLiteral("FoldersPage"));
    if (holder->Initialize(strings.GetString(204, u"IDS_FOLDERS_DOTS")) != 0)
    {
        delete holder;
        return false;
    }
    // The list tells the dialog, past the page area, of its selections.
    CEditListBoxEx& list = holder->GetEditListBox();
    list.SetOwner(&dialog);
    list.AddStrings(folders);
    dialog.m_pFoldersHolder = holder;
    dialog.m_pFoldersItem =
        dialog.AddPage(strings.GetString(137, u"IDS_FOLDERS"), pParent, holder, true);
    holder->show();
    return true;
}

bool CreateParamsFilesList(CParamsPagesDlg& dialog, QTreeWidgetItem* pParent,
                           const std::vector<WString>& files)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    auto* holder = new CHolderListBoxEx(dialog.GetPageArea());
    holder->SetDlgCtrlID(1000);
    holder->setObjectName(QStringLiteral("FilesPage"));
    const WString caption = strings.GetString(205, u"IDS_FILES_DOTS");
    if (holder->Initialize(caption) != 0)
    {
        delete holder;
        return false;
    }
    CEditListBoxEx& list = holder->GetEditListBox();
    list.SetOwner(&dialog);
    list.AddStrings(files);
    list.SetListEditStyle(caption, LBS_XT_CHOOSEFILE);
    list.SetBrowseFilter(strings.GetString(206, u"IDS_ALL_FILES_MASK"));
    dialog.m_pFilesHolder = holder;
    dialog.m_pFilesItem =
        dialog.AddPage(strings.GetString(207, u"IDS_FILES"), pParent, holder, false);
    return true;
}

std::vector<WString> ReadParamsList(CHolderListBoxEx* pHolder)
{
    std::vector<WString> entries;
    if (!pHolder)
        return entries;
    entries = pHolder->GetEditListBox().GetStrings();
    for (WString& entry : entries)
        TrimBlanks(entry);
    return entries;
}
