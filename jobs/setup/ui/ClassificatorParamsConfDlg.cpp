/*
 * Fills one record of classificator parameters through a tree of pages. OnInitDialog settles the
 * settings and passes the record's two lists to BuildPages; each page override builds one grid and
 * hands it to AddPage. The grids are given the record's own fields, while the folder and file
 * lists come back only in OnOK. The create button leaves through the same OnOK after raising a
 * flag.
 */
#include "jobs/setup/ui/ClassificatorParamsConfDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "jobs/setup/ui/FileFilterPage.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/ui/ExtentionIconManager.h"

#include <QPushButton>

IMPLEMENT_DYNCREATE(CClassificatorParamsConfDlg, CParamsPagesDlg)

std::function<std::shared_ptr<IconImageManager>()>
    CClassificatorParamsConfDlg::s_imageManagerSource;

CClassificatorParamsConfDlg::CClassificatorParamsConfDlg(QWidget* pParent)
    : CParamsPagesDlg(pParent), m_pRecord(std::make_unique<CClassificatorParamsInfo>())
{
    setObjectName(QStringLiteral("CClassificatorParamsConfDlg"));
}

CClassificatorParamsConfDlg::~CClassificatorParamsConfDlg() = default;

bool CClassificatorParamsConfDlg::OnInitDialog()
{
    // Settings passed to SetOptions beforehand win over the program's. The pointer must be settled
    // before the pages are built, because CreateFilesPage dereferences it without a test.
    if (!m_pOptions)
        m_pOptions = &CProgramOptions::GetInstance();
    BuildPages(m_pRecord->m_vecFolders, m_pRecord->m_vecObjects,
               !m_pOptions->m_bSearchUseCommonExtFilter,
               {GetAppString(242, u"IDS_CLASSIFICATOR_OPTIONS_NEW"),
                GetAppString(239, u"IDS_CLASSIFICATOR_OPTIONS_BTN_OK"),
                GetAppString(240, u"IDS_CLASSIFICATOR_OPTIONS_BTN_CANCEL"),
                GetAppString(293, u"IDS_CLASSIFICATOR_OPTIONS_BTN_CREATE")});
    // Cleared at each opening, so that a dialog run a second time does not report an earlier click
    // on the create button.
    m_bCreate = false;
    return true;
}

void CClassificatorParamsConfDlg::CreateGeneralPage(QTreeWidgetItem* pParent)
{
    CClassificatorParamsInfo& record = *m_pRecord;
    CPropertyGridItem* parameters = CreateGeneralGrid(
        m_pGeneral, GetAppString(238, u"IDS_CLASSIFICATOR_OPTIONS"),
        GetAppString(241, u"IDS_CLASSIFICATOR_TYPE"), record.m_strClassType, record.m_strEncoding);
    // The row gets the start value and also the address of the field, so replacing m_pRecord while
    // the pages are up would leave it pointing at a freed record.
    parameters->AddChildItem(
        new CPropertyGridItemBool(GetAppString(244, u"IDS_ADD_FILE_NAME_CLASS"),
                                  record.m_bAddFileNameTo != 0, &record.m_bAddFileNameTo));

    CPropertyGridItem* classFiles = AddOutputFileCategory(
        m_pGeneral, GetAppString(245, u"IDS_CLASS"), GetAppString(246, u"IDS_CLASS_FILE_NAME"),
        GetAppString(247, u"IDS_SAVE_CLASS_FOLDER"), record.m_strResultFileName,
        record.m_strTempFileName, record.m_strSaveIndexFolder);
    parameters->Expand();
    classFiles->Expand();
    AddPage(GetAppString(197, u"IDS_GENERAL"), pParent, m_pGeneral, true);
}

void CClassificatorParamsConfDlg::CreateTypesPage(QTreeWidgetItem* pParent)
{
    // The source is tested before the call because calling an empty std::function throws
    // std::bad_function_call.
    m_pTypes = CreateTypeFilterGrid(
        *this, m_pRecord->m_mapExtFilter, TypeFilterRowRules(), true,
        s_imageManagerSource ? s_imageManagerSource()
                             : ExtentionIconManager::GetInstance().GetImageManager());
    m_pTypes->ShowToolBar(true);
    AddPage(GetAppString(220, u"IDS_FILTER_FOR_TYPES"), pParent, m_pTypes, false);
}

void CClassificatorParamsConfDlg::CreateFilesPage(QTreeWidgetItem* pParent)
{
    m_pFiles = new CPropertyGridEx(GetPageArea());
    m_pFiles->setObjectName(QStringLiteral("FilesFilterPage"));
    m_pFiles->SetDlgCtrlID(2);
    CPropertyGridItem* category =
        m_pFiles->AddCategory(GetAppString(243, u"IDS_FILTER_FOR_CLASS_FILES"));
    BuildFileFilterPage(category, m_pRecord->m_fileFilter, m_pOptions->m_vecFileMasks);
    AddPage(GetAppString(222, u"IDS_FILTER_FOR_FILES"), pParent, m_pFiles, false);
}

void CClassificatorParamsConfDlg::OnOK()
{
    // OnCancel skips these two reads, so after Cancel both lists in the record are as they were.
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
    // Raised before OnOK, which ends the dialog. Both ways out answer IDOK, so only this flag
    // tells them apart.
    m_bCreate = true;
    OnOK();
}
