/*
 * Makes the table model of a new or opened file, starts its load and hands it to the base class,
 * while saving is passed on to the views. The reader thread reaches the window through
 * m_loadNotice, whose target the document and its view both set. The title is remade at each
 * change of the modified flag.
 */
#include "table/view/DocVarkelTable.h"

#include "app/ui/VarkelDocManager.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "base/PathNames.h"
#include "platform/ui/View.h"
#include "table/ui/DocumentSave.h"

IMPLEMENT_DYNCREATE(CDocVarkelTable, CDoc4TableBase)

BEGIN_MESSAGE_MAP(CDocVarkelTable, CDoc4TableBase)
ON_COMMAND_RANGE(ID_EXTERNAL_FIRST, ID_EXTERNAL_LAST, &CDocVarkelTable::OnToggleColumn)
END_MESSAGE_MAP()

void CTableLoadNotice::OnTableLoaded(bool)
{
    // Read once, so the window tested is the window used. Posting keeps the reader thread from
    // waiting for the UI thread.
    if (const HWND window = m_hWnd.load())
        ::PostMessage(window, WM_TABLE_LOADED, 0, 0);
}

CDocVarkelTable::CDocVarkelTable() = default;

CDocVarkelTable::~CDocVarkelTable()
{
    // The base deletes the model after this class's members are gone: its
    // reader must not tell the notice then.
    if (CDataDisplay4Table* table = GetTableDisplay())
        table->StopLoad();
    m_loadNotice.SetWindow(nullptr);
}

CDataDisplay4Table* CDocVarkelTable::GetTableDisplay() const
{
    return dynamic_cast<CDataDisplay4Table*>(m_pDataDisplay);
}

HWND CDocVarkelTable::GetFirstLiveViewWindow()
{
    CView* view = GetFirstLiveView(this);
    return view ? view->GetSafeHwnd() : nullptr;
}

void CDocVarkelTable::SetTitle(const WString& title)
{
    CDocument::SetTitle(MakeDocumentTitle(title, IsModified()));
}

void CDocVarkelTable::SetPathName(const WString& path, bool)
{
    // Kept as given: no full-path form and no length limit.
    m_strPathName = path;
    WString title = ExtractFileName(path);
    if (title.empty())
        title = MakeDisplayPath(path);
    SetTitle(title);
}

void CDocVarkelTable::SetModifiedFlag(bool bModified)
{
    // The flag comes first: SetTitle reads it to put the mark on the title or leave it off.
    m_bModified = bModified;
    SetTitle(GetTitle());
}

bool CDocVarkelTable::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return false;
    auto* model = new CDataDisplay4Table(&m_loadNotice, WString());
    model->StartLoad();
    model->AddColumn();
    SetDataDisplay(model);
    ReloadColumnTitles();
    return true;
}

bool CDocVarkelTable::OnOpenDocument(const WChar* lpszPathName)
{
    if (!lpszPathName)
    {
        ReportAssertion(u"lpszPathName", u"DocVarkelTable", __LINE__);
        return false;
    }
    // Bound before the load starts, so an early notice finds a window. Without a view yet, the
    // view's OnCreate binds its own.
    if (const HWND window = GetFirstLiveViewWindow())
        m_loadNotice.SetWindow(window);
    auto* model = new CDataDisplay4Table(&m_loadNotice, lpszPathName);
    // An unreadable or empty file opens as an empty table with its one
    // empty row, and one column to type into, as a new table has.
    model->StartLoad();
    // While the reader still runs, zero columns proves nothing, so no column is added then.
    if (!model->IsLoading() && model->GetTable() && model->GetTable()->getCols() == 0)
        model->AddColumn();
    SetDataDisplay(model);
    SendCommandToDocViews(this, ID_RELOAD_COLUMN_TITLES);
    SetTitle(MakeDisplayPath(lpszPathName));
    SetModifiedFlag(false);
    return true;
}

bool CDocVarkelTable::OnSaveDocument(const WChar*)
{
    // Saving goes through the view.
    ReportAssertion(u"false", u"DocVarkelTable", __LINE__);
    return false;
}

void CDocVarkelTable::OnCloseDocument()
{
    // Set before the base closes: the view's Layout does nothing once it is true.
    m_bClosing = true;
    CDocument::OnCloseDocument();
}

bool CDocVarkelTable::DoSave(const WChar* lpszPathName, bool)
{
    return SaveDocumentThroughViews(*this, lpszPathName);
}

void CDocVarkelTable::OnToggleColumn(UINT nID)
{
    if (!m_pDataDisplay)
        return;
    for (const auto& [id, column] : m_pDataDisplay->GetColumns())
    {
        if (column.m_nCommand != int32_t(nID))
            continue;
        ToggleColumnVisible(id);
        UpdateViewsColumns();
        SetModifiedFlag(true);
        // Leaves the loop at once, as the toggle may have touched the columns being walked.
        return;
    }
}
