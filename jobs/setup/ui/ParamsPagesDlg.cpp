/*
 * Builds the tree-and-pages frame of a parameter dialog, and the pages and grid rows such dialogs
 * have in common. The constructor makes the empty frame; BuildPages, called by the derived dialog
 * once its options are known, fills the tree, creating the two list pages itself and leaving the
 * rest to virtual page methods. A page goes through AddPage, which puts it into one shared grid
 * cell and ties it to a tree item. Grid rows are bound to the caller's fields, whereas the lists
 * hold copies that ReadParamsList fetches.
 */
#include "jobs/setup/ui/ParamsPagesDlg.h"

#include "app/core/AppStringTable.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/ui/DialogButtons.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridCustomItem.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/ui/ExtentionIconManager.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <map>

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
    // Pages share cell 0,0 of this layout, with the tree deciding which one is visible.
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

// pPage may be null, which makes an item without a page. With bParentShowsIt the parent item is
// tied to the same page, so the common properties heading, for one, shows the general page.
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

// When the list cannot be set up, the holder is deleted and false returned with the dialog's
// pointers untouched.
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
    // Initialize has set an owner of its own, so this must follow it.
    list.SetOwner(&dialog);
    list.AddStrings(folders);
    dialog.m_pFoldersHolder = holder;
    dialog.m_pFoldersItem =
        dialog.AddPage(strings.GetString(137, u"IDS_FOLDERS"), pParent, holder, true);
    // AddPage has hidden the holder; this is the page the dialog opens with.
    holder->show();
    return true;
}

// Runs like the folders list, with two differences: the entries are browsed for as files, and the
// page stays hidden, since the heading already shows the folders.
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

// Works on a copy, so the list itself keeps the blanks. Entries that are empty after trimming are
// kept, and a null holder gives no entries.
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

// Makes one heading per category and drop-down rows for the extensions under them. Bound rows keep
// addresses of values in map, so map must outlive the grid and its entries must not be removed
// meanwhile. bindShared chooses who writes a shared entry: the row itself, or the caller by way of
// onRow.
CPropertyGridEx* CreateTypeFilterGrid(
    CParamsPagesDlg& dialog, ExtFilterMap& map, const TypeFilterRowRules& rules, bool bindShared,
    const std::shared_ptr<IconImageManager>& images,
    const std::function<void(const TypeFilterRow&, CPropertyGridItem*)>& onRow)
{
    auto* grid = new CPropertyGridEx(dialog.GetPageArea());
    grid->setObjectName(QStringLiteral("TypesPage"));
    grid->SetDlgCtrlID(1);
    grid->SetPropertySort(CPropertyGrid::SortCategorized);

    ExtensionsCategoriesManager& categories = ExtensionsCategoriesManager::GetInstance();
    std::map<WString, CPropertyGridItem*> headings;
    for (const WString& category : categories.m_setCategories)
        headings[category] = grid->AddCategory(category);

    IconImageManager* pImageManager = images.get();
    VARKEL_ASSERT(pImageManager != 0);
    grid->SetImageManager(images);

    for (TypeFilterRow& row : BuildTypeFilterRows(ExtensionsManager::GetInstance(), categories,
                                                  *GetFiltersManager(), map, rules))
    {
        auto heading = headings.find(row.category);
        // A row whose category has no heading is left out, and onRow does not hear of it.
        if (heading == headings.end())
            continue;
        // An extension with its own entry is bound to it in any case. A shared row is bound if
        // bindShared is true; otherwise it gets null, and its edits reach the entry through the
        // caller.
        CPropertyGridItem* item = heading->second->AddChildItem(new CPropertyGridItem(
            row.extension, row.value, row.shared && !bindShared ? nullptr : row.pValue));
        item->GetConstraints() = row.choices;
        item->SetFlags(PGI_HAS_COMBO_BUTTON);
        if (pImageManager)
            item->SetIconIndex(
                ExtentionIconManager::GetInstance().GetIconIndexForExtension(row.extension));
        if (onRow)
            onRow(row, item);
    }
    for (const auto& [name, heading] : headings)
        heading->Expand();
    return grid;
}

// Must not run from a constructor: the page methods are virtual and need the finished derived
// object. The order of the calls is the order of the tree, and with withTypes false the types page
// is not made at all.
void CParamsPagesDlg::BuildPages(const std::vector<WString>& folders,
                                 const std::vector<WString>& files, bool withTypes,
                                 const PageTexts& texts)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    QTreeWidgetItem* collection =
        m_pTree->InsertItem(strings.GetString(202, u"IDS_COLLECTION_CONFIGURATION"));
    CreateParamsFoldersList(*this, collection, folders);
    CreateParamsFilesList(*this, collection, files);
    collection->setExpanded(true);

    QTreeWidgetItem* common = m_pTree->InsertItem(strings.GetString(203, u"IDS_COMMON_PROPERTIES"));
    CreateGeneralPage(common);
    if (withTypes)
        CreateTypesPage(common);
    CreateFilesPage(common);
    common->setExpanded(true);

    // Opens on the folders: the page is shown and its tree item made current, which has to wait
    // until both exist.
    m_pTree->ShowPage(m_pFoldersHolder);
    m_pTree->setCurrentItem(m_pFoldersItem);

    setWindowTitle(QString::fromStdU16String(texts.title));
    m_pOk->setText(QString::fromStdU16String(texts.ok));
    m_pCancel->setText(QString::fromStdU16String(texts.cancel));
    m_pCreate->setText(QString::fromStdU16String(texts.create));
}

// pGrid is set for the caller, and the returned category lets it add its own rows below these two.
// type and charset are bound by address and must outlive the grid.
CPropertyGridItem* CParamsPagesDlg::CreateGeneralGrid(CPropertyGridEx*& pGrid, const WString& title,
                                                      const WString& typeCaption, WString& type,
                                                      WString& charset)
{
    CAppStringTable& strings = CAppStringTable::GetInstance();
    pGrid = new CPropertyGridEx(m_pPageArea);
    pGrid->setObjectName(QStringLiteral("GeneralPage"));
    pGrid->SetDlgCtrlID(0);
    CPropertyGridItem* category = pGrid->AddCategory(title);
    CPropertyGridItem* kind =
        category->AddChildItem(new CPropertyGridItem(typeCaption, type, &type));
    kind->GetConstraints() = {strings.GetString(210, u"IDS_SMALL"),
                              strings.GetString(211, u"IDS_BIG")};
    kind->SetFlags(PGI_HAS_COMBO_BUTTON);
    AddCharsetRow(category, strings.GetString(212, u"IDS_DEFAULT_CHARSET"), charset);
    return category;
}

CPropertyGridItem* AddOutputFileCategory(CPropertyGridEx* pGrid, const WString& title,
                                         const WString& nameCaption, const WString& folderCaption,
                                         WString& fileName, WString& tempName, WString& folder)
{
    CPropertyGridItem* category = pGrid->AddCategory(title);
    category->AddChildItem(new CPropertyGridItem(nameCaption, fileName, &fileName));
    // The temporary name is shown but cannot be edited by the user, though it is bound like the
    // others.
    category
        ->AddChildItem(new CPropertyGridItem(
            CAppStringTable::GetInstance().GetString(218, u"IDS_TEMP_FILE_NAME"), tempName,
            &tempName))
        ->SetReadOnly(true);
    category->AddChildItem(new CPropertyGridCustomItem(CPropertyGridCustomItem::kFolder,
                                                       folderCaption, folder, &folder));
    return category;
}

// The row has a combo button but no PGI_HAS_EDIT, unlike the file mask row, so the user picks from
// the listed charsets. The field's present value is passed in as it stands, listed or not.
CPropertyGridItem* AddCharsetRow(CPropertyGridItem* pCategory, const WString& caption,
                                 WString& field)
{
    CPropertyGridItem* charset =
        pCategory->AddChildItem(new CPropertyGridItem(caption, field, &field));
    charset->GetConstraints() = {u"iso-8859-1", u"windows-1250", u"windows-1251", u"windows-1252",
                                 u"windows-1253"};
    charset->SetFlags(PGI_HAS_COMBO_BUTTON);
    return charset;
}
