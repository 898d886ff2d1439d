/*
 * Holds the list model of a document and passes changes on to the views as commands. With a model
 * attached, the accessors hand out references into its maps, so callers edit the live columns,
 * order and filter. Such edits send nothing by themselves: the views hear of them when
 * UpdateViewsColumns, ReloadColumnTitles or SetColumns is called.
 */
#include "jobs/ui/Doc4TableBase.h"

#include "app/core/AppStringTable.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "platform/ui/View.h"

IMPLEMENT_DYNAMIC(CDoc4TableBase, CDocument)

CDoc4TableBase::~CDoc4TableBase()
{
    delete m_pDataDisplay;
}

void CDoc4TableBase::SetDataDisplay(CDataDisplay4Base* model)
{
    // Setting the same model again must not delete it; the views are still told to bind.
    if (model != m_pDataDisplay)
    {
        delete m_pDataDisplay;
        m_pDataDisplay = model;
    }
    SendCommandToDocViews(this, ID_SET_DATA_DISPLAY);
}

void CDoc4TableBase::UpdateViewsColumns()
{
    SendCommandToDocViews(this, ID_UPDATE_VIEWS_COLUMNS);
}

void CDoc4TableBase::ReloadColumnTitles()
{
    if (m_pDataDisplay)
        m_pDataDisplay->LoadColumnTitles(GetAppString);
    SendCommandToDocViews(this, ID_RELOAD_COLUMN_TITLES);
}

bool CDoc4TableBase::IsColumnVisible(int32_t columnId)
{
    if (!m_pDataDisplay)
        return false;
    const ColumnMap& columns = m_pDataDisplay->GetColumnMap();
    const auto it = columns.find(columnId);
    return it != columns.end() && it->second.m_bVisible != 0;
}

void CDoc4TableBase::ToggleColumnVisible(int32_t columnId)
{
    if (!m_pDataDisplay)
        return;
    ColumnMap& columns = m_pDataDisplay->GetColumnMap();
    const auto it = columns.find(columnId);
    if (it != columns.end())
        it->second.m_bVisible = it->second.m_bVisible ? 0 : 1;
}

ColumnMap& CDoc4TableBase::GetColumns()
{
    if (m_pDataDisplay)
        return m_pDataDisplay->GetColumnMap();
    // Emptied on each call, so nothing written here without a model lasts, yet the caller still
    // gets a valid reference.
    m_mapColumns.clear();
    return m_mapColumns;
}

ColumnPositionMap& CDoc4TableBase::GetColumnOrder()
{
    if (m_pDataDisplay)
        return m_pDataDisplay->GetPositionMap();
    m_mapColumnOrder.clear();
    return m_mapColumnOrder;
}

std::map<int32_t, WString>& CDoc4TableBase::GetColumnFilter()
{
    if (m_pDataDisplay)
        return m_pDataDisplay->GetFilterMap();
    m_mapColumnFilter.clear();
    return m_mapColumnFilter;
}

void CDoc4TableBase::SetColumns(const ColumnMap& columns, const ColumnPositionMap& order)
{
    if (!m_pDataDisplay)
        return;
    m_pDataDisplay->GetColumnMap() = columns;
    m_pDataDisplay->GetPositionMap() = order;
    // Follows the copy, because the titles are loaded into the column map just replaced.
    ReloadColumnTitles();
}

CView* GetFirstLiveView(CDocument* pDoc)
{
    if (!VARKEL_CHECK(pDoc))
        return nullptr;
    // A listed view may have no window; it is passed over.
    for (CView* view : pDoc->GetViews())
        if (view && view->GetSafeHwnd())
            return view;
    return nullptr;
}
