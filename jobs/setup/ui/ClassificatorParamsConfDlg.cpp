#include "jobs/setup/ui/ClassificatorParamsConfDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "base/LogManager.h"
#include "jobs/model/ExtensionsCategoriesManager.h"
#include "jobs/model/ExtensionsManager.h"
#include "jobs/setup/TypeFilterRows.h"
#include "jobs/setup/ui/FileFilterPage.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridCustomItem.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "kestrin/filters/FiltersManager.h"
#include "mainframe/ui/ExtentionIconManager.h"

#include <QPushButton>

IMPLEMENT_DYNCREATE(CClassificatorParamsConfDlg, CParamsPagesDlg)

std::function<std::shared_ptr<IconImageManager>()>
    CClassificatorParamsConfDlg::s_imageManagerSource;

namespace
{
QString Q(const WString& text)
{
    return QString::fromStdU16String(text);
}

WString Text(uint32_t id, const WChar* key)
{
    return CAppStringTable::GetInstance().GetString(id, key);
}
} // namespace

CClassificatorParamsConfDlg::CClassificatorParamsConfDlg(QWidget* pParent)
    : CParamsPagesDlg(pParent), m_pRecord(std::make_unique<CClassificatorParamsInfo>())
{
    setObjectName(QStringLiteral("CClassificatorParamsConfDlg"));
}

CClassificatorParamsConfDlg::~CClassificatorParamsConfDlg() = default;

bool CClassificatorParamsConfDlg::OnInitDialog()
{
    if (!m_pOptions)
        m_pOptions = &CProgramOptions::GetInstance();
    CPropertyTree* tree = GetPageTree();
    QTreeWidgetItem* collection = tree->InsertItem(Text(202, u"IDS_COLLECTION_CONFIGURATION"));
    CreateParamsFoldersList(*this, collection, m_pRecord->m_vecFolders);
    CreateParamsFilesList(*this, collection, m_pRecord->m_vecObjects);
    collection->setExpanded(true);

    QTreeWidgetItem* common = tree->InsertItem(Text(203, u"IDS_COMMON_PROPERTIES"));
    CreateGeneralPage(common);
    if (!m_pOptions->m_bSearchUseCommonExtFilter)
        CreateTypesPage(common);
    CreateFilesPage(common);
    common->setExpanded(true);

    tree->ShowPage(GetFoldersHolder());
    tree->setCurrentItem(GetFoldersItem());

    setWindowTitle(Q(Text(242, u"IDS_CLASSIFICATOR_OPTIONS_NEW")));
    GetOkButton()->setText(Q(Text(239, u"IDS_CLASSIFICATOR_OPTIONS_BTN_OK")));
    GetCancelButton()->setText(Q(Text(240, u"IDS_CLASSIFICATOR_OPTIONS_BTN_CANCEL")));
    GetCreateButton()->setText(Q(Text(293, u"IDS_CLASSIFICATOR_OPTIONS_BTN_CREATE")));
    m_bCreate = false;
    return true;
}

void CClassificatorParamsConfDlg::CreateGeneralPage(QTreeWidgetItem* pParent)
{
    CClassificatorParamsInfo& record = *m_pRecord;
    m_pGeneral = new CPropertyGridEx(GetPageArea());
    m_pGeneral->setObjectName(QStringLiteral("GeneralPage"));
    m_pGeneral->SetDlgCtrlID(0);
    CPropertyGridItem* parameters = m_pGeneral->AddCategory(Text(238, u"IDS_CLASSIFICATOR_OPTIONS"));
    CPropertyGridItem* type = parameters->AddChildItem(new CPropertyGridItem(
        Text(241, u"IDS_CLASSIFICATOR_TYPE"), record.m_strClassType, &record.m_strClassType));
    type->GetConstraints() = {Text(210, u"IDS_SMALL"), Text(211, u"IDS_BIG")};
    type->SetFlags(PGI_HAS_COMBO_BUTTON);
    CPropertyGridItem* charset = parameters->AddChildItem(new CPropertyGridItem(
        Text(212, u"IDS_DEFAULT_CHARSET"), record.m_strEncoding, &record.m_strEncoding));
    charset->GetConstraints() = {u"iso-8859-1", u"windows-1250", u"windows-1251", u"windows-1252",
                                 u"windows-1253"};
    charset->SetFlags(PGI_HAS_COMBO_BUTTON);
    parameters->AddChildItem(new CPropertyGridItemBool(
        Text(244, u"IDS_ADD_FILE_NAME_CLASS"), record.m_bAddFileNameTo != 0,
        &record.m_bAddFileNameTo));

    CPropertyGridItem* classFiles = m_pGeneral->AddCategory(Text(245, u"IDS_CLASS"));
    classFiles->AddChildItem(new CPropertyGridItem(Text(246, u"IDS_CLASS_FILE_NAME"),
                                                   record.m_strResultFileName,
                                                   &record.m_strResultFileName));
    classFiles
        ->AddChildItem(new CPropertyGridItem(Text(218, u"IDS_TEMP_FILE_NAME"),
                                             record.m_strTempFileName, &record.m_strTempFileName))
        ->SetReadOnly(true);
    classFiles->AddChildItem(new CPropertyGridCustomItem(
        CPropertyGridCustomItem::kFolder, Text(247, u"IDS_SAVE_CLASS_FOLDER"),
        record.m_strSaveIndexFolder, &record.m_strSaveIndexFolder));
    parameters->Expand();
    classFiles->Expand();
    AddPage(Text(197, u"IDS_GENERAL"), pParent, m_pGeneral, true);
}

void CClassificatorParamsConfDlg::CreateTypesPage(QTreeWidgetItem* pParent)
{
    m_pTypes = new CPropertyGridEx(GetPageArea());
    m_pTypes->setObjectName(QStringLiteral("TypesPage"));
    m_pTypes->SetDlgCtrlID(1);
    m_pTypes->ShowToolBar(true);
    m_pTypes->SetPropertySort(CPropertyGrid::SortCategorized);

    ExtensionsCategoriesManager& categories = ExtensionsCategoriesManager::GetInstance();
    std::map<WString, CPropertyGridItem*> headings;
    for (const WString& category : categories.m_setCategories)
        headings[category] = m_pTypes->AddCategory(category);

    std::shared_ptr<IconImageManager> images =
        s_imageManagerSource ? s_imageManagerSource()
                             : ExtentionIconManager::GetInstance().GetImageManager();
    IconImageManager* pImageManager = images.get();
    VARKEL_ASSERT(pImageManager != 0);
    m_pTypes->SetImageManager(images);

    for (const TypeFilterRow& row :
         BuildTypeFilterRows(ExtensionsManager::GetInstance(), categories, *GetFiltersManager(),
                             m_pRecord->m_mapExtFilter))
    {
        auto heading = headings.find(row.category);
        if (heading == headings.end())
            continue;
        CPropertyGridItem* item = heading->second->AddChildItem(
            new CPropertyGridItem(row.extension, *row.pValue, row.pValue));
        item->GetConstraints() = row.choices;
        item->SetFlags(PGI_HAS_COMBO_BUTTON);
        if (pImageManager)
            item->SetIconIndex(
                ExtentionIconManager::GetInstance().GetIconIndexForExtension(row.extension));
    }
    for (const auto& [name, heading] : headings)
        heading->Expand();
    AddPage(Text(220, u"IDS_FILTER_FOR_TYPES"), pParent, m_pTypes, false);
}

void CClassificatorParamsConfDlg::CreateFilesPage(QTreeWidgetItem* pParent)
{
    m_pFiles = new CPropertyGridEx(GetPageArea());
    m_pFiles->setObjectName(QStringLiteral("FilesFilterPage"));
    m_pFiles->SetDlgCtrlID(2);
    CPropertyGridItem* category = m_pFiles->AddCategory(Text(243, u"IDS_FILTER_FOR_CLASS_FILES"));
    BuildFileFilterPage(category, m_pRecord->m_fileFilter, m_pOptions->m_vecFileMasks);
    AddPage(Text(222, u"IDS_FILTER_FOR_FILES"), pParent, m_pFiles, false);
}

void CClassificatorParamsConfDlg::OnOK()
{
    m_pRecord->m_vecFolders = ReadParamsList(GetFoldersHolder());
    m_pRecord->m_vecObjects = ReadParamsList(GetFilesHolder());
    EndDialog(IDOK);
}

void CClassificatorParamsConfDlg::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CClassificatorParamsConfDlg::OnCreateButton()
{
    m_bCreate = true;
    OnOK();
}
