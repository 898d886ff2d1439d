/*
 * Edits the record of an index build in the page tree of CParamsPagesDlg. OnInitDialog calls
 * BuildPages, which calls back the page methods here; these bind grid rows straight to fields of
 * m_pRecord, while the folder and file lists are copied back in OnOK. Rows of extensions that
 * share one filter entry are not bound: WindowProc catches their change, and OnSharedRowChanged
 * writes the entry and the other rows. The options have to be set before the dialog opens, since
 * they decide whether the types page is made and which masks are offered.
 */
#include "jobs/setup/ui/IndexParamsConfDlg.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "jobs/setup/ui/FileFilterPage.h"
#include "jobs/setup/ui/HolderListBox.h"
#include "jobs/setup/ui/PropertyGridEx.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "platform/Ids.h"

#include <QApplication>
#include <QPushButton>

#include <algorithm>

IMPLEMENT_DYNCREATE(CIndexParamsConfDlg, CParamsPagesDlg)

std::function<std::shared_ptr<IconImageManager>()> CIndexParamsConfDlg::s_imageManagerSource;

namespace
{
// The list's lines without the empty ones: an empty start path would have
// the index job walk nothing, or the current folder.
std::vector<WString> ReadNonEmptyLines(CHolderListBoxEx* pHolder)
{
    std::vector<WString> lines = ReadParamsList(pHolder);
    // ReadParamsList has trimmed the lines, so one of blanks alone goes too: /home, two blanks,
    // /srv becomes /home, /srv in the same order.
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const WString& line) { return line.empty(); }),
                lines.end());
    return lines;
}
} // namespace

CIndexParamsConfDlg::CIndexParamsConfDlg(QWidget* pParent)
    : CParamsPagesDlg(pParent), m_pRecord(std::make_unique<CIndexParamsInfo>())
{
    setObjectName(QStringLiteral("CIndexParamsConfDlg"));
    SetPlacementKey(u"IDD_INDEX_OPTIONS");
}

CIndexParamsConfDlg::~CIndexParamsConfDlg() = default;

bool CIndexParamsConfDlg::OnInitDialog()
{
    // Has to come before BuildPages: the filter setting is read for that call, and
    // CreateFilesPage, reached through it, takes the masks from m_pOptions.
    if (!m_pOptions)
        m_pOptions = &CProgramOptions::GetInstance();
    setWindowIcon(QApplication::windowIcon());
    BuildPages(m_pRecord->m_vecFolders, m_pRecord->m_vecObjects,
               !m_pOptions->m_bSearchUseCommonExtFilter,
               {GetAppStringDef(u"IDD_INDEX_OPTIONS", u"New Index Parameters"),
                GetAppStringDef(u"IDD_INDEX_OPTIONS_BTN_OK", u"OK"),
                GetAppStringDef(u"IDD_INDEX_OPTIONS_BTN_CANCEL", u"Cancel"),
                GetAppStringDef(u"IDD_INDEX_OPTIONS_BTN_CREATE", u"Create new index")});
    // Cleared at each opening, so that a plain OK reports no build even if an earlier run ended
    // with the create button.
    m_bCreate = false;
    return true;
}

void CIndexParamsConfDlg::CreateGeneralPage(QTreeWidgetItem* pParent)
{
    CIndexParamsInfo& record = *m_pRecord;
    CPropertyGridItem* options = CreateGeneralGrid(
        m_pGeneral, GetAppString(208, u"IDS_INDEX_OPTIONS"), GetAppString(209, u"IDS_INDEX_TYPE"),
        record.m_strIndexType, record.m_strEncoding);
    struct Check
    {
        uint32_t id;
        const WChar* key;
        int32_t* field;
    };
    const Check checks[] = {
        {213, u"IDS_ADD_FILE_NAME_INDEX", &record.m_bAddFileNameTo},
        {214, u"IDS_ADD_SEARCH_PHRASE", &record.m_bAddPhraseSearch},
        {271, u"IDS_COLLECT_MD5SUM", &record.m_bCollectMD5Sum},
        {272, u"IDS_COLLECT_CRC32", &record.m_bCollectCRC32},
        {273, u"IDS_COLLECT_TIMESIZE", &record.m_bCollectTimeSize},
    };
    for (const Check& check : checks)
        options->AddChildItem(new CPropertyGridItemBool(GetAppString(check.id, check.key),
                                                        *check.field != 0, check.field));

    CPropertyGridItem* index = AddOutputFileCategory(
        m_pGeneral, GetAppString(216, u"IDS_INDEX"), GetAppString(217, u"IDS_INDEX_FILE_NAME"),
        GetAppString(219, u"IDS_SAVE_INDEX_FOLDER"), record.m_strResultFileName,
        record.m_strTempFileName, record.m_strSaveIndexFolder);
    options->Expand();
    index->Expand();
    AddPage(GetAppString(197, u"IDS_GENERAL"), pParent, m_pGeneral, true);
}

void CIndexParamsConfDlg::CreateTypesPage(QTreeWidgetItem* pParent)
{
    // With bindShared false a row on the * entry gets no field pointer. The callback files each
    // row under the address of its entry, so the entries of m_mapExtFilter must stay in place
    // while the dialog is open.
    TypeFilterRowRules rules;
    rules.sharedKey = u"*";
    rules.servedFilterFallback = false;
    // A shared entry changes only when one of its rows is edited
    // (OnSharedRowChanged), and then in every row of it.
    m_pTypes = CreateTypeFilterGrid(
        *this, m_pRecord->m_mapExtFilter, rules, false,
        s_imageManagerSource ? s_imageManagerSource()
                             : ExtentionIconManager::GetInstance().GetImageManager(),
        [this](const TypeFilterRow& row, CPropertyGridItem* item)
        { m_rowsOfEntry[row.pValue].push_back(item); });
    AddPage(GetAppString(220, u"IDS_FILTER_FOR_TYPES"), pParent, m_pTypes, false);
}

void CIndexParamsConfDlg::CreateFilesPage(QTreeWidgetItem* pParent)
{
    m_pFiles = new CPropertyGridEx(GetPageArea());
    m_pFiles->setObjectName(QStringLiteral("FilesFilterPage"));
    m_pFiles->SetDlgCtrlID(2);
    CPropertyGridItem* category =
        m_pFiles->AddCategory(GetAppString(221, u"IDS_FILTER_FOR_INDEXING_FILES"));
    BuildFileFilterPage(category, m_pRecord->m_fileFilter, m_pOptions->m_vecFileMasks);
    AddPage(GetAppString(222, u"IDS_FILTER_FOR_FILES"), pParent, m_pFiles, false);
}

LRESULT CIndexParamsConfDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The shared entry is brought up to date first, then the base class gets the message as well.
    if (message == WM_PROPERTYGRID_NOTIFY && wParam == PGN_ITEMVALUE_CHANGED)
        OnSharedRowChanged(reinterpret_cast<CPropertyGridItem*>(lParam));
    return CParamsPagesDlg::WindowProc(message, wParam, lParam);
}

void CIndexParamsConfDlg::OnSharedRowChanged(CPropertyGridItem* pItem)
{
    // Changes in the general and files grids end here, as their rows are bound to their own
    // fields.
    if (!pItem || !m_pTypes || pItem->GetGrid() != m_pTypes)
        return;
    for (auto& [entry, rows] : m_rowsOfEntry)
    {
        // Finds the entry by its row. If txt and log share *, a new value in the txt row goes into
        // * and then into the log row; the edited row itself is skipped because it already has the
        // value.
        if (std::find(rows.begin(), rows.end(), pItem) == rows.end())
            continue;
        *entry = pItem->GetValue();
        for (CPropertyGridItem* row : rows)
            if (row != pItem)
                row->SetValue(*entry);
        return;
    }
}

void CIndexParamsConfDlg::OnOK()
{
    m_pRecord->m_vecFolders = ReadNonEmptyLines(GetFoldersHolder());
    m_pRecord->m_vecObjects = ReadNonEmptyLines(GetFilesHolder());
    EndDialog(IDOK);
}

void CIndexParamsConfDlg::OnCancel()
{
    // The grids may have written into the record already, so after IDCANCEL it can differ from
    // what the dialog opened with.
    EndDialog(IDCANCEL);
}

void CIndexParamsConfDlg::OnCreateButton()
{
    // Set before OnOK, which ends the dialog, so the caller finds it together with the lists.
    m_bCreate = true;
    OnOK();
}
