// The table-shaped base document: what it answers with and without a model,
// and the commands its views get when the model or its columns change.
#include "jobs/ui/Doc4TableBase.h"

#include "app/core/ResultColumns.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "platform/WindowMessages.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class CRecordingView : public CView
{
public:
    std::vector<UINT> commands;
    bool OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        commands.push_back(LOWORD(wParam));
        return CView::OnCommand(wParam, lParam);
    }
};

class CTableDoc : public CDoc4TableBase
{
};

CDataDisplay4Shell* MakeModel()
{
    ColumnMap columns;
    FillDefaultColumns(columns);
    for (auto& [id, column] : columns)
        column.m_strTitle = u"old";
    ColumnPositionMap positions;
    for (const auto& [id, column] : columns)
        positions[column.m_nPosition] = id;
    return new CDataDisplay4Shell(columns, positions);
}
} // namespace

TEST(Doc4TableBase, WithoutAModelItAnswersEmptyMapsAndChangesNothing)
{
    CTableDoc doc;
    doc.GetColumns()[304].m_bVisible = 1;
    doc.GetColumnOrder()[0] = 304;
    doc.GetColumnFilter()[304] = u"*.txt";
    EXPECT_TRUE(doc.GetColumns().empty());
    EXPECT_TRUE(doc.GetColumnOrder().empty());
    EXPECT_TRUE(doc.GetColumnFilter().empty());
    EXPECT_FALSE(doc.IsColumnVisible(304));
    doc.ToggleColumnVisible(304);
    doc.SetColumns({{304, ColumnInfo()}}, {{0, 304}});
    EXPECT_TRUE(doc.GetColumns().empty());
    EXPECT_EQ(doc.GetDataDisplay(), nullptr);
}

TEST(Doc4TableBase, TheModelsColumnsAreToggledReplacedAndRetitledWithTheViewsTold)
{
    CTableDoc doc;
    doc.m_bAutoDelete = false;
    auto* view = new CRecordingView;
    view->Create(nullptr, 1);
    doc.AddView(view);

    CDataDisplay4Shell* model = MakeModel();
    doc.SetDataDisplay(model);
    EXPECT_EQ(doc.GetDataDisplay(), model);
    // The same model again: kept, the views told again.
    doc.SetDataDisplay(model);
    EXPECT_EQ(view->commands, (std::vector<UINT>{ID_SET_DATA_DISPLAY, ID_SET_DATA_DISPLAY}));

    EXPECT_TRUE(doc.IsColumnVisible(304));
    doc.ToggleColumnVisible(304);
    EXPECT_FALSE(doc.IsColumnVisible(304));
    EXPECT_FALSE(model->GetColumns().at(304).m_bVisible);
    doc.ToggleColumnVisible(99999);
    EXPECT_EQ(model->GetColumns().count(99999), 0u);
    EXPECT_FALSE(doc.IsColumnVisible(99999));
    doc.UpdateViewsColumns();
    EXPECT_EQ(view->commands.back(), ID_UPDATE_VIEWS_COLUMNS);

    doc.GetColumnFilter()[304] = u"*.txt";
    EXPECT_EQ(doc.GetColumnFilter().at(304), u"*.txt");

    ColumnMap two;
    two[304].m_strTitle = u"x";
    two[163].m_nId = 163;
    doc.SetColumns(two, {{0, 163}, {1, 304}});
    EXPECT_EQ(doc.GetColumns().size(), 2u);
    EXPECT_EQ(doc.GetColumnOrder().at(0), 163);
    // A title given with the set stays; a missing one comes from the string
    // table.
    EXPECT_EQ(doc.GetColumns().at(304).m_strTitle, u"x");
    EXPECT_EQ(doc.GetColumns().at(163).m_strTitle, u"Size");
    EXPECT_EQ(view->commands.back(), ID_RELOAD_COLUMN_TITLES);

    // A new model replaces (and frees) the old one.
    doc.SetDataDisplay(MakeModel());
    EXPECT_NE(doc.GetDataDisplay(), nullptr);
    delete view;
}
