// The table window over real files, driven by keys and clicks: the
// document's columns and title mark, editing rows, saving (the warning,
// each format, a failed write), the background read of a large file, the
// outside-change watch, the clipboard, go to, find and the row numbers.
#include "tests/table/view/TableViewHost.h"

#include "app/core/AppStringTable.h"
#include "filemanager/lists/ui/HeaderCtrlVrk.h"
#include "platform/CommandIds.h"
#include "mainframe/ui/GoToLineDlg.h"
#include "platform/ui/UiHelpers.h"
#include "tests/harness/MessageBoxAnswerer.h"
#include "tests/harness/WindowAnswerer.h"
#include "viewers/ui/DisplayMessagePanes.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QStatusBar>

#include <sys/stat.h>
#include <unistd.h>

using table_test::ReadBytes;
using table_test::WriteBytes;

namespace
{
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;

std::string Rows(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "r" + std::to_string(i) + "," + std::to_string(i % 13) + "," +
                std::to_string(count - i) + "\n";
    return text;
}
} // namespace

TEST_F(TableViewTest, ColumnsTitlesAndTheColumnCommands)
{
    // Names the table text gives become the titles; a CSV counts A, B, ...
    CViewTableViewer* named = Open("named.txt", "table;2;;;Name;Price;\r\napple;3\r\npear;5\r\n");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(Titles(named), (std::vector<std::string>{"Name", "Price"}));
    CViewTableViewer* view = Open("t.csv", "a,b,c,d\ne,f,g,h\n");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D"}));
    CDocument* doc = view->GetDocument();
    EXPECT_EQ(doc->GetTitle(), u"t.csv");

    // The header menu's command of column 3 (counted from 0) hides it.
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_FIRST + 3);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(view->GetTableList()->GetHeaderItemCount(), 3);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetTitle(), u"t.csv *");
    // No column answers the last command.
    doc->SetModifiedFlag(false);
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_LAST);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_FALSE(doc->IsModified());
    // Shown again by the same command.
    view->SendMessage(WM_COMMAND, ID_EXTERNAL_FIRST + 3);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C", "D"}));
}

TEST_F(TableViewTest, WidthsComeBackAndEscCloses)
{
    CViewTableViewer* view = Open("w.csv", "a,b\n");
    ASSERT_NE(view, nullptr);
    view->GetTableList()->GetHeader()->resizeSection(1, 77);
    QTest::keyClick(view->GetTableList()->GetView(), Qt::Key_Escape);
    FlushEvents();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
    view = OpenExisting("w.csv");
    ASSERT_NE(view, nullptr);
    CHeaderCtrlVrk* header = view->GetTableList()->GetHeader();
    EXPECT_EQ(header->sectionSize(1), 77);
    EXPECT_EQ(header->sectionSize(0), CDataDisplay4Table::kDefaultColumnWidth);
}

TEST_F(TableViewTest, EditingByKeys)
{
    CViewTableViewer* view = Open("e.csv", "b,2,x\na,3,y\nc,1,z\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDocument* doc = view->GetDocument();
    ASSERT_EQ(list->GetItemCount(), 4u);

    // Typing into a cell and Enter stores it and marks the document.
    list->SetFocusedItem(0);
    Key(view, Qt::Key_Return);
    auto* edit = qobject_cast<QLineEdit*>(list->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "bb");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Cell(view, 0, 0), "bb");
    EXPECT_TRUE(doc->IsModified());

    // Text typed into the last row adds an empty row.
    list->SetFocusedItem(3);
    Key(view, Qt::Key_Return);
    edit = qobject_cast<QLineEdit*>(list->GetInPlaceEditor());
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, "d");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(list->GetItemCount(), 5u);
    EXPECT_EQ(Cell(view, 3, 0), "d");

    // Insert puts an empty row at the focus and edits it.
    list->SetFocusedItem(1);
    Key(view, Qt::Key_Insert);
    EXPECT_EQ(list->GetItemCount(), 6u);
    EXPECT_EQ(list->GetFocusedItem(), 1);
    ASSERT_NE(list->GetInPlaceEditor(), nullptr);
    QTest::keyClick(list->GetInPlaceEditor(), Qt::Key_Escape);
    EXPECT_EQ(Cell(view, 1, 0), "");
    EXPECT_EQ(Cell(view, 2, 0), "a");

    // Delete of a selection that takes in the final row keeps that row.
    list->SetSelectedBlocks({SelectedBlock{4, 6}});
    Key(view, Qt::Key_Delete);
    EXPECT_EQ(list->GetItemCount(), 5u);
    EXPECT_EQ(Cell(view, 4, 0), "");

    // Ctrl+Shift+2 sorts by the second shown column (the first press
    // descending); Ctrl+Alt+F1 by the first column, again reversing.
    doc->SetModifiedFlag(false);
    list->SetSelectedBlocks({});
    Key(view, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    FlushEvents();
    std::vector<std::string> second;
    for (uint32_t r = 0; r + 1 < list->GetItemCount(); ++r)
        second.push_back(Cell(view, r, 1));
    EXPECT_EQ(second, (std::vector<std::string>{"3", "2", "1", ""}));
    EXPECT_TRUE(doc->IsModified());
    auto firstColumn = [&]
    {
        std::vector<std::string> cells;
        for (uint32_t r = 0; r + 1 < list->GetItemCount(); ++r)
            cells.push_back(Cell(view, r, 0));
        return cells;
    };
    Key(view, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    const std::vector<std::string> once = firstColumn();
    Key(view, Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
    std::vector<std::string> twice = firstColumn();
    EXPECT_EQ(once, (std::vector<std::string>{"c", "bb", "a", ""}));
    std::reverse(twice.begin(), twice.end());
    EXPECT_EQ(once, twice);
    EXPECT_EQ(list->GetItemCount(), 5u);
    // The final empty row stays last through both sorts.
    EXPECT_EQ(Cell(view, 4, 0), "");
    EXPECT_EQ(Cell(view, 4, 1), "");
}

TEST_F(TableViewTest, LargeFileShowsItsFirstRowsThenAll)
{
    ASSERT_TRUE(WriteBytes(Path("big.csv"), Rows(5000)));
    // No events run: the rest of the file is not taken in yet.
    CViewTableViewer* view = OpenExisting("big.csv", false);
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDataDisplay4Table* table = view->GetTableDisplay();
    ASSERT_TRUE(table->IsLoading());
    EXPECT_EQ(list->GetItemCount(), 1001u);
    // Editing and saving wait for the whole table.
    list->SetFocusedItem(0);
    EXPECT_FALSE(list->EditSubItem(0, 0));
    EXPECT_EQ(list->GetInPlaceEditor(), nullptr);
    {
        BoxAnswerer answer(QMessageBox::Ok, QString());
        EXPECT_FALSE(view->SaveTableAs(WPath("big.csv"), kTableSaveFilterCsv));
        EXPECT_TRUE(answer.text.contains(QStringLiteral("big.csv")));
    }
    EXPECT_EQ(ReadBytes(Path("big.csv")), Rows(5000));
    // The reader's notice brings the rest in.
    ASSERT_TRUE(WaitFor([&] { return list->GetItemCount() == 5001u; }));
    EXPECT_FALSE(table->IsLoading());
    EXPECT_EQ(Cell(view, 4999, 0), "r4999");
    EXPECT_TRUE(list->EditSubItem(0, 0));
}

TEST_F(TableViewTest, OutsideChangesOfferAReload)
{
    CViewTableViewer* view = Open("o.csv", "a,b\n");
    ASSERT_NE(view, nullptr);
    CDocument* doc = view->GetDocument();
    // The view's own save is no outside change.
    doc->SetModifiedFlag(true);
    ASSERT_TRUE(view->SaveTableAs(WPath("o.csv"), kTableSaveFilterCsv));
    view->OnTimer(2);
    EXPECT_EQ(view->GetMode(), kTableModeList);

    ASSERT_TRUE(WriteBytes(Path("o.csv"), "new,row,here\nsecond,,\n"));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kTableModeReload);
    EXPECT_TRUE(view->GetReloadPane()->isVisible());
    EXPECT_FALSE(view->GetTableList()->isVisible());
    // Yes reloads.
    QTest::mouseClick(view->GetReloadPane()->GetYesButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kTableModeList);
    EXPECT_EQ(view->GetTableList()->GetItemCount(), 3u);
    EXPECT_EQ(Titles(view), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(Cell(view, 0, 2), "here");

    // The file replaced by a folder: the pane again; Yes gives an empty
    // table.
    ASSERT_EQ(::unlink(Path("o.csv").c_str()), 0);
    ASSERT_EQ(::mkdir(Path("o.csv").c_str(), 0700), 0);
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kTableModeReload);
    QTest::mouseClick(view->GetReloadPane()->GetYesButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kTableModeList);
    EXPECT_EQ(view->GetTableList()->GetItemCount(), 1u);

    // "Ignore outside modifications" stops the watch.
    ASSERT_EQ(::rmdir(Path("o.csv").c_str()), 0);
    ASSERT_TRUE(WriteBytes(Path("o.csv"), "x\n"));
    view->OnTimer(2);
    ASSERT_EQ(view->GetMode(), kTableModeReload);
    view->GetReloadPane()->GetIgnoreCheck()->setChecked(true);
    QTest::mouseClick(view->GetReloadPane()->GetNoButton(), Qt::LeftButton);
    FlushEvents();
    EXPECT_EQ(view->GetMode(), kTableModeList);
    EXPECT_TRUE(view->IsIgnoringOutsideChanges());
    ASSERT_TRUE(WriteBytes(Path("o.csv"), "y,y,y,y\n"));
    view->OnTimer(2);
    EXPECT_EQ(view->GetMode(), kTableModeList);
}

TEST_F(TableViewTest, ClipboardAndGoTo)
{
    CViewTableViewer* view =
        Open("c.txt", "table;3;;;P;Q;R;\r\na;b;c\r\nd;e;f\r\ng;h;i\r\nj;k;l\r\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    ASSERT_EQ(list->GetItemCount(), 5u);
    CProgramOptions::GetInstance().m_strTableDelimiters = u";: ,";
    ASSERT_EQ(view->GetTableDisplay()->GetDelimiters().substr(0, 1), u";");

    list->SetFocusedItem(0);
    Key(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), u"a;b;c;\r\n");
    // The final empty row copies as separators.
    list->SetSelectedBlocks({SelectedBlock{3, 5}});
    Key(view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(GetClipboardText(), u"j;k;l;\r\n;;;\r\n");

    // Two lines pasted at row 3 go before it; the focus lands on row 5.
    list->SetSelectedBlocks({});
    list->SetFocusedItem(3);
    // As a copy puts them: every cell followed by the separator.
    SetClipboardText(u"m;n;o;\r\np;q;r;\r\n");
    Key(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list->GetItemCount(), 7u);
    EXPECT_EQ(Cell(view, 3, 0), "m");
    EXPECT_EQ(Cell(view, 4, 2), "r");
    EXPECT_EQ(Cell(view, 5, 0), "j");
    EXPECT_EQ(list->GetFocusedItem(), 5);
    EXPECT_TRUE(view->GetDocument()->IsModified());
    // An empty clipboard adds nothing.
    SetClipboardText(u"");
    Key(view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(list->GetItemCount(), 7u);

    // Ctrl+C in a filter edit copies that edit's text.
    view->SendMessage(WM_COMMAND, ID_VIEW_FILTERBAR);
    FlushEvents();
    CFilterEdit* filter = list->GetHeader()->GetFilterEdit(0);
    ASSERT_NE(filter, nullptr);
    filter->setFocus();
    filter->setText(QStringLiteral("zz"));
    filter->selectAll();
    view->SendMessage(WM_COMMAND, ID_EDIT_COPY);
    EXPECT_EQ(GetClipboardText(), u"zz");
    // The edit narrows the rows a moment after its last change: apply the
    // empty text now, not inside the dialog below, where "zz" would leave no
    // row to go to.
    filter->clear();
    filter->ApplyFilterText();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->GetItemCount() == 7u; }, 30000));

    // Go to 0 goes to the first row.
    list->SetFocusedItem(4);
    WindowAnswerer<CGoToLineDlg> goTo(
        [](CGoToLineDlg& dialog)
        {
            dialog.GetEdit()->setText(QStringLiteral("0"));
            QTest::keyClick(dialog.GetEdit(), Qt::Key_Return);
        });
    view->SendMessage(WM_COMMAND, ID_EDIT_GO_TO);
    EXPECT_TRUE(goTo.Shown());
    EXPECT_EQ(list->GetFocusedItem(), 0);
}

TEST_F(TableViewTest, FindReplaceLabelsAndRowNumbers)
{
    CViewTableViewer* view = Open("f.csv", "abab,x\nz,abab\nq,q\n");
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    CDocument* doc = view->GetDocument();
    list->SetFocusedItem(0);
    view->FindText(u"ABAB", false, false, false, false, 0);
    EXPECT_EQ(list->GetFocusedItem(), 1);
    EXPECT_FALSE(doc->IsModified());
    view->ReplaceText(u"ab", u"y", true, false, true, false, 0);
    EXPECT_EQ(Cell(view, 0, 0), "yab");
    EXPECT_EQ(list->GetFocusedItem(), 0);
    EXPECT_TRUE(doc->IsModified());
    list->SetFocusedItem(-1);
    view->ReplaceAllText(u"ab", u"", true, false, false, false, 0);
    EXPECT_EQ(Cell(view, 0, 0), "y");
    EXPECT_EQ(Cell(view, 1, 1), "ab");
    EXPECT_EQ(list->GetFocusedItem(), 1);

    // The find key asks the main window for its pane with the focused
    // cell's text.
    list->SetFocusedItem(2);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_FIND_FILE);
    ASSERT_FALSE(m_pMain->m_texts.empty());
    EXPECT_EQ(m_pMain->m_texts.back(), u"q");

    // Labels through the view, each key by its own string.
    EXPECT_EQ(view->GetFKeyLabel(7, 0), u"Encoding");
    EXPECT_EQ(view->GetFKeyLabel(8, 0), u"LnNum");
    EXPECT_EQ(view->GetFKeyLabel(0, 0x0C | 0x03), u"Col_1");
    EXPECT_EQ(view->GetFKeyLabel(2, 0x10), u"Open As Table");

    // F9 twice: the row numbers go and come back with the layout.
    const int band = view->GetRowNumberWidth();
    EXPECT_GT(band, 0);
    EXPECT_EQ(list->x(), band);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE);
    EXPECT_EQ(view->GetRowNumberWidth(), 0);
    EXPECT_EQ(list->x(), 0);
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_OPEN_ARCHIVE);
    EXPECT_EQ(view->GetRowNumberWidth(), band);
    EXPECT_EQ(list->x(), band);
}

TEST_F(TableViewTest, PictureOfRowNumbersAndCells)
{
    std::string nine;
    for (int i = 1; i <= 9; ++i)
        nine += "cell" + std::to_string(i) + ",WWWW\n";
    CViewTableViewer* view = Open("p.csv", nine);
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    ASSERT_EQ(list->GetItemCount(), 10u);
    view->GetParentFrame()->showMaximized();
    FlushEvents();
    const QImage image = view->grab().toImage();
    SaveTestImage(image, QStringLiteral("table-view"));
    const QColor number(43, 145, 175);
    const int band = view->GetRowNumberWidth();
    const QPoint origin = list->GetView()->viewport()->mapTo(view, QPoint(0, 0));
    // Text is smoothed: its darkest pixels come near the colour.
    auto near = [&](const QColor& c)
    {
        return std::abs(c.red() - number.red()) + std::abs(c.green() - number.green()) +
                   std::abs(c.blue() - number.blue()) <
               90;
    };
    auto bandHasNumberColour = [&](int32_t row)
    {
        const QRect r = list->GetRowRect(row).translated(0, origin.y());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = 0; x < band; ++x)
                if (near(image.pixelColor(x, y)))
                    return true;
        return false;
    };
    for (int32_t row = 0; row < 10; ++row)
        EXPECT_TRUE(bandHasNumberColour(row)) << row;
    // The tenth row holds the triangle: its colour at the marker's middle.
    const QRect last = list->GetRowRect(9).translated(0, origin.y());
    EXPECT_EQ(image.pixelColor(band - 18, last.center().y()), number);
    // The cells of the first rows hold text.
    const QRect cells = list->GetRowRect(0).translated(band, origin.y());
    EXPECT_GE(ColoursIn(image, cells.adjusted(2, 0, -2, 0)).size(), 2u);
}

// The row numbers are the numbers of the rows beside them after a scroll;
// a click on a number selects that row (Ctrl adds one), and Delete removes
// exactly the rows selected.
TEST_F(TableViewTest, RowNumbersFollowTheRowsAndSelectThem)
{
    std::string rows;
    for (int i = 1; i <= 200; ++i)
        rows += "r" + std::to_string(i) + "\n";
    CViewTableViewer* view = Open("n.csv", rows);
    ASSERT_NE(view, nullptr);
    CListCtrl4Table* list = view->GetTableList();
    QAbstractItemView* items = list->GetView();
    // The numbers the view drew, as it tells them.
    const auto shown = [&]
    {
        QStringList numbers = view->accessibleName().split(u' ', Qt::SkipEmptyParts);
        if (!numbers.isEmpty())
            numbers.removeFirst(), numbers.removeFirst(); // "Row numbers"
        return numbers;
    };
    const auto matchRows = [&]
    {
        const QStringList numbers = shown();
        const int32_t first = list->GetFirstVisibleItem();
        if (numbers.isEmpty() || numbers.front() != QString::number(first + 1))
            return false;
        for (int k = 0; k < numbers.size(); ++k)
            if ("r" + numbers[k].toStdString() != Cell(view, uint32_t(first + k), 0))
                return false;
        return true;
    };
    ASSERT_TRUE(WaitFor(matchRows));
    for (int step = 0; step < 3; ++step)
    {
        Key(view, Qt::Key_PageDown);
        const int32_t first = list->GetFirstVisibleItem();
        ASSERT_GT(first, 0);
        EXPECT_TRUE(WaitFor([&] { return matchRows() && shown().front().toInt() == first + 1; }))
            << view->accessibleName().toStdString();
    }

    // A click on a number, then a Ctrl+click on another.
    const int32_t first = list->GetFirstVisibleItem();
    const QPoint origin = items->viewport()->mapTo(view, QPoint(0, 0));
    const auto numberAt = [&](int32_t row)
    { return QPoint(view->GetRowNumberWidth() / 2, list->GetRowRect(row).center().y() + origin.y()); };
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, numberAt(first + 2));
    EXPECT_EQ(list->GetFocusedItem(), first + 2);
    QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, numberAt(first + 4));
    std::vector<std::pair<uint32_t, uint32_t>> selected;
    for (const SelectedBlock& block : list->GetSelectedBlocks())
        selected.emplace_back(block.nIndexBegin, block.nIndexEnd);
    EXPECT_EQ(selected, (std::vector<std::pair<uint32_t, uint32_t>>{
                            {uint32_t(first + 2), uint32_t(first + 3)},
                            {uint32_t(first + 4), uint32_t(first + 5)}}));
    const std::string gone1 = Cell(view, uint32_t(first + 2), 0);
    const std::string gone2 = Cell(view, uint32_t(first + 4), 0);
    const std::string kept = Cell(view, uint32_t(first + 3), 0);
    Key(view, Qt::Key_Delete);
    ASSERT_EQ(list->GetItemCount(), 199u);
    for (uint32_t row = 0; row + 1 < list->GetItemCount(); ++row)
    {
        EXPECT_NE(Cell(view, row, 0), gone1);
        EXPECT_NE(Cell(view, row, 0), gone2);
    }
    EXPECT_EQ(Cell(view, uint32_t(first + 2), 0), kept);
}

// What a read changed, or why it refused the file, stands in the status bar.
TEST_F(TableViewTest, TheStatusBarSaysWhatTheReadChanged)
{
    auto* bar = new QStatusBar(m_pMain);
    const struct
    {
        const char* name;
        std::string bytes;
        const char16_t* said;
    } cases[] = {
        {"ragged.csv", "a,b\nc,d,e\n", u"changed on load"},
        {"open.csv", "a,\"b\nc", u"no closing quote"},
        {"nul.csv", table_test::Utf16Bytes(std::u16string(u"a\0", 2)), u"byte offset 4"},
    };
    for (const auto& c : cases)
    {
        bar->clearMessage();
        ASSERT_NE(Open(c.name, c.bytes), nullptr) << c.name;
        EXPECT_TRUE(bar->currentMessage().toStdU16String().find(c.said) != std::u16string::npos)
            << c.name << ": " << bar->currentMessage().toStdString();
    }
}
