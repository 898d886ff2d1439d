// CDoc4TableBase: the document of anything shown as a list with columns.
// It owns the list model (a CDataDisplay4Base), answers for the model's
// column maps and tells its views, by commands, when the model or its
// columns change:
//   33069  a new model is attached: bind the list to it;
//   33066  the columns' visibility changed: store widths and order into the
//          model, then rebuild the columns;
//   33067  the titles were reloaded: rebuild the columns.
// The results document and the table document derive from it.
#pragma once

#include "jobs/model/DataDisplay4Base.h"
#include "platform/CommandIds.h"
#include "platform/ui/Document.h"

#include <map>

class CDoc4TableBase : public CDocument
{
    DECLARE_DYNAMIC(CDoc4TableBase)
public:
    CDoc4TableBase() = default;
    ~CDoc4TableBase() override;

    CDataDisplay4Base* GetDataDisplay() const { return m_pDataDisplay; }
    // Takes the model (deleting a different one held before) and tells the
    // views to bind to it.
    void SetDataDisplay(CDataDisplay4Base* model);
    void UpdateViewsColumns();
    // Every column title from its string resource, then the views rebuild
    // their columns.
    void ReloadColumnTitles();

    // False for an unknown column or without a model.
    bool IsColumnVisible(int32_t columnId);
    // Nothing for an unknown column or without a model.
    void ToggleColumnVisible(int32_t columnId);

    // The model's maps; without a model the document's own, emptied first.
    ColumnMap& GetColumns();
    ColumnPositionMap& GetColumnOrder();
    std::map<int32_t, WString>& GetColumnFilter();
    // Copies both maps into the model and reloads the titles; nothing
    // without a model.
    void SetColumns(const ColumnMap& columns, const ColumnPositionMap& order);

    // Set once the document starts closing: its views ignore size changes.
    bool m_bClosing = false;

protected:
    ColumnMap m_mapColumns;
    ColumnPositionMap m_mapColumnOrder;
    std::map<int32_t, WString> m_mapColumnFilter;
    CDataDisplay4Base* m_pDataDisplay = nullptr;
};

// The first view of the document whose window still exists, or null.
class CView;
CView* GetFirstLiveView(CDocument* pDoc);
