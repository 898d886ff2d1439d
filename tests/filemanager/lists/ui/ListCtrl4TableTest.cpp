// The table list over a real table model read from a file: cells edited in
// place by keys, the allowed characters of the edit, the code page the
// cells are shown in, the row menu and the combo editor.
#include "filemanager/lists/ui/ListCtrl4Table.h"
#include "filemanager/lists/ui/ListCtrlInPlaceEdit.h"
#include "table/DataDisplay4Table.h"
#include "table/TableCodePage.h"
#include "tests/filemanager/lists/ui/ListWidgetFixtures.h"
#include "tests/kestrin/AssertCatcher.h"
#include "tests/support/TempTree.h"
#include "tests/table/TableTestFiles.h"

#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>

namespace
{
// These tests send key and mouse events to a table list and check what ends up in its model and
// what its parent was told. Build comes first in each fixture test, because the model and widget
// pointers stay null until it has written the CSV, loaded it and nested list, view and main
// window. An edit travels from a key on the view through the in-place editor into the model, where
// Cell reads it back, while messages to the parent pile up in the view's event list. The character
// rules are static functions and are tested without the fixture.
constexpr int32_t kA = CDataDisplay4Table::kFirstColumnId;

class ComboTableList : public CListCtrl4Table
{
public:
    using CListCtrl4Table::CListCtrl4Table;
    // Counted from 0 like m_nCurrentColumn. -1 matches no column, so cells open a line edit until
    // a test sets this.
    int32_t m_nComboColumn = -1;
    bool IsComboColumn(int32_t column) override { return column == m_nComboColumn; }
};

// The parent answers the combo question with as many choices as asked.
class ChoicesView : public TestView
{
public:
    using TestView::TestView;
    // Read again at each question, so a test can change it between two openings of the editor.
    size_t m_nChoices = 3;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LIST_COMBO_CHOICES)
        {
            // The sender passes a pointer to its own vector, which is cleared first so that the
            // answer replaces its contents. With 3 choices it becomes c0, c1, c2.
            auto* choices = reinterpret_cast<std::vector<WString>*>(lParam);
            choices->clear();
            for (size_t i = 0; i < m_nChoices; ++i)
                choices->push_back(u"c" + Utf8ToWide(std::to_string(i)));
            // Returning here keeps the question out of m_events; the base class would record it
            // and put its own three fixed choices in the vector.
            return 0;
        }
        return TestView::WindowProc(message, wParam, lParam);
    }
};

class TableListTest : public ::testing::Test
{
protected:
    // A table of the file's rows (three columns) in a list of 640 x 300.
    void Build(const std::string& csv)
    {
        const std::string path = m_tree.Path("t.csv");
        ASSERT_TRUE(table_test::WriteBytes(path, csv));
        m_model = std::make_unique<CDataDisplay4Table>(nullptr, Utf8ToWide(path));
        ASSERT_TRUE(m_model->StartLoad());
        // The list is bound and its rows counted below without any waiting, so the load must have
        // finished when StartLoad returns.
        ASSERT_FALSE(m_model->IsLoading());
        m_pMain = new TestMain;
        SetMainWindowHandle(m_pMain->m_hWnd);
        m_pView = new ChoicesView(m_pMain);
        m_pMain->setCentralWidget(m_pView);
        m_pList = new ComboTableList(m_pView);
        m_pList->SetDlgCtrlID(5);
        // The view answers the list's NM_GETDISPLAYSTRUCTURE with this pointer, so it is set
        // before the list is bound to the same model.
        m_pView->m_pDisplay = m_model.get();
        m_pList->SetColumns({kA, kA + 1, kA + 2}, {120, 120, 120});
        m_pList->SetResultDisplayStructure(m_model.get(), true);
        m_pList->setGeometry(0, 0, 640, 300);
        m_pMain->resize(640, 300);
        m_pMain->show();
        m_pMain->activateWindow();
        // Keyboard focus needs an active window, so the focus is set only after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_pMain));
        m_pList->GetView()->setFocus();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The active popup is asked for again after each close, since another may lie beneath it.
        // The row menu test ends with its menu still open and relies on this.
        for (QWidget* popup = QApplication::activePopupWidget(); popup;
             popup = QApplication::activePopupWidget())
            popup->close();
        // Deletes the view and the list too, as Qt children. The model belongs to the fixture and
        // is destroyed later, so it outlives the widgets that point to it.
        delete m_pMain;
        SetMainWindowHandle(nullptr);
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Goes to the item view, which opens editors. Once one is open, the tests send keys to the
        // editor itself.
        QTest::keyClick(m_pList->GetView(), key, mods);
    }
    // Null when no editor is open and also when the editor is a combo box, so checks that editing
    // has ended use GetInPlaceEditor instead.
    QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(m_pList->GetInPlaceEditor()); }
    std::string Cell(uint32_t row, int32_t column) const
    {
        // Maps the list row to the model's item and reads the model directly, so the text is the
        // stored one, before any code page conversion for display.
        return WideToUtf8(m_model->GetCellText(m_model->GetItemIndex(row), kA + column));
    }

    // Declared before m_model and so destroyed after it: the directory with the CSV file stays
    // until the model is gone.
    TempTree m_tree;
    std::unique_ptr<CDataDisplay4Table> m_model;
    TestMain* m_pMain = nullptr;
    ChoicesView* m_pView = nullptr;
    ComboTableList* m_pList = nullptr;
};
} // namespace

TEST_F(TableListTest, CellsAreEditedByKeysAndTheLastRowGrowsTheTable)
{
    Build("a,b,c\nd,e,f\n");
    ASSERT_EQ(m_pList->GetItemCount(), 3u); // two rows and the empty one
    EXPECT_EQ(m_pList->m_nCurrentColumn, 0);
    m_pList->SetFocusedItem(0);

    // Enter opens the first cell, typing replaces it, Enter stores it.
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->text(), "a");
    QTest::keyClicks(Edit(), "x1");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
    EXPECT_EQ(Cell(0, 0), "x1");
    // The view records other messages as "message:wParam", so this is message 1028 with wParam 0,
    // sent once for the stored edit.
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);

    // Escape keeps the cell and announces nothing.
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    QTest::keyClicks(Edit(), "zzz");
    QTest::keyClick(Edit(), Qt::Key_Escape);
    EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
    EXPECT_EQ(Cell(0, 0), "x1");
    // The events were not cleared, so a count still at 1 shows that Escape sent no second message.
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);

    // Tab wraps from the last column to the first of the same row, and
    // Shift+Tab from the first to the last.
    m_pList->m_nCurrentColumn = 2;
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->text(), "c");
    QTest::keyClick(Edit(), Qt::Key_Tab);
    EXPECT_EQ(m_pList->m_nCurrentColumn, 0);
    ASSERT_NE(Edit(), nullptr);
    // "x1" is row 0's edited first cell. Had Tab moved on to the next row, the text would be "d".
    EXPECT_EQ(Edit()->text(), "x1");
    QTest::keyClick(Edit(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(m_pList->m_nCurrentColumn, 2);
    ASSERT_NE(Edit(), nullptr);
    EXPECT_EQ(Edit()->text(), "c");
    QTest::keyClick(Edit(), Qt::Key_Escape);

    // Text typed into the final empty row keeps it and adds a new one.
    m_pList->SetFocusedItem(2);
    m_pList->m_nCurrentColumn = 1;
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    QTest::keyClicks(Edit(), "new");
    QTest::keyClick(Edit(), Qt::Key_Return);
    // Rows 0 and 1 come from the file and row 2 was the empty one. Once it holds text it counts as
    // a row, and row 3 becomes the new empty one.
    EXPECT_EQ(m_pList->GetItemCount(), 4u);
    EXPECT_EQ(Cell(2, 1), "new");
    EXPECT_EQ(Cell(3, 1), "");
}

TEST_F(TableListTest, InsertAndDeleteGoToTheViewAsRowCommands)
{
    Build("a,b,c\n");
    m_pList->SetFocusedItem(0);
    Key(Qt::Key_Insert);
    Key(Qt::Key_Delete);
    // The same command as the menu's Insert Row, checked in the right-click test.
    EXPECT_EQ(m_pView->Count("command:33671"), 1u);
    EXPECT_EQ(m_pView->Count("command:33507"), 1u);
    // Insert does not mark rows here.
    EXPECT_EQ(m_pList->GetSelectedCount(), 0u);
}

TEST(TableListEditRules, AllowedCharacters)
{
    const WString digits = u"0123456789";
    // The codes 3, 8, 22 and 24 pass although they are not digits, but 1 does not, so control
    // characters are not let through as a group.
    const struct
    {
        WString allowed;
        WChar c;
        bool passes;
    } cases[] = {
        {u"", u'x', true},  {digits, u'7', true}, {digits, u'x', false},
        {digits, 3, true},  {digits, 8, true},    {digits, 22, true},
        {digits, 24, true}, {digits, 1, false},   {digits, u' ', false},
    };
    // The character is printed as a number on failure because several cases are not printable.
    for (const auto& c : cases)
        EXPECT_EQ(CListCtrlInPlaceEdit::IsCharAllowed(c.allowed, c.c), c.passes)
            << WideToUtf8(c.allowed) << " " << int(c.c);
    EXPECT_TRUE(CListCtrlInPlaceEdit::IsPasteAllowed(digits, u"123"));
    EXPECT_TRUE(CListCtrlInPlaceEdit::IsPasteAllowed(digits, u""));
    // One character outside the set refuses the whole text; the digits before it are not kept.
    EXPECT_FALSE(CListCtrlInPlaceEdit::IsPasteAllowed(digits, u"12a"));
    EXPECT_TRUE(CListCtrlInPlaceEdit::IsPasteAllowed(u"", u"anything"));
}

TEST_F(TableListTest, AllowedCharactersHoldForTypingAndPasting)
{
    Build("1,2,3\n");
    m_pList->m_strEditAllowedChars = u"0123456789";
    m_pList->SetFocusedItem(0);
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    // Drops the selection the edit opens with, so that the next keys append to "1" instead of
    // replacing it.
    QTest::keyClick(Edit(), Qt::Key_End);
    QTest::keyClicks(Edit(), "4a5");
    // Typing is filtered key by key: 4 is added, a is dropped and 5 is added.
    EXPECT_EQ(Edit()->text(), "145");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Edit()->text(), "14");
    QApplication::clipboard()->setText("9b");
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    // Pasting is all or nothing, so "9b" does not even leave its 9.
    EXPECT_EQ(Edit()->text(), "14");
    QApplication::clipboard()->setText("90");
    QTest::keyClick(Edit(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), "1490");
    QTest::keyClick(Edit(), Qt::Key_Return);
    EXPECT_EQ(Cell(0, 0), "1490");
}

TEST_F(TableListTest, CellsShowInTheListsCodePageAndTypedTextGoesBack)
{
    // A byte the file held is stored as its ANSI character; the Cyrillic
    // page reads byte 0xE0 as U+0430.
    const LosslessPage& ansi = GetAnsiLosslessPage();
    const LosslessPage* cyrillic = GetLosslessPage(1251);
    ASSERT_NE(cyrillic, nullptr);
    // toWide is indexed by byte, so this is what the model holds for a file byte 0xE0.
    const WString stored(1, ansi.toWide[0xE0]);
    const WString typed(1, cyrillic->toWide[0xE1]);
    // Each case is checked in both directions. Pages 1200, 1201 and 0 leave the text alone. Page
    // 1251 goes through the byte: the ANSI character of 0xE0 becomes 0xE0 again and is then read
    // by the Cyrillic page.
    const struct
    {
        uint32_t codePage;
        WString model;
        WString shown;
    } cases[] = {
        {1200, stored, stored},
        {1201, stored, stored},
        {0, stored, stored},
        {1251, stored, WString(1, cyrillic->toWide[0xE0])},
        {1251, WString(1, ansi.toWide[0xE1]), typed},
    };
    Build("x,y,z\n");
    for (const auto& c : cases)
    {
        m_pList->SetCodePage(c.codePage);
        EXPECT_EQ(m_pList->ModelToDisplayText(c.model), c.shown) << c.codePage;
        EXPECT_EQ(m_pList->DisplayToModelText(c.shown), c.model) << c.codePage;
    }
    // Typed through the edit in the Cyrillic page, the cell keeps the byte.
    m_pList->SetCodePage(1251);
    m_pList->SetFocusedItem(0);
    Key(Qt::Key_Return);
    ASSERT_NE(Edit(), nullptr);
    Edit()->setText(QString::fromStdU16String(typed));
    QTest::keyClick(Edit(), Qt::Key_Return);
    // The model keeps the ANSI character of byte 0xE1, while the list shows the same cell as the
    // Cyrillic character that was entered.
    EXPECT_EQ(m_model->GetCellText(m_model->GetItemIndex(0), kA), WString(1, ansi.toWide[0xE1]));
    EXPECT_EQ(m_pList->GetCellText(0, 0), typed);
}

TEST_F(TableListTest, RightClickOpensTheRowMenuAndLeavesTheFocus)
{
    Build("a,b,c\nd,e,f\ng,h,i\n");
    m_pList->SetFocusedItem(0);
    QWidget* viewport = m_pList->GetView()->viewport();
    // Row 2 is away from the focused row 0, so a focus that followed the click would be noticed.
    const QPoint at = m_pList->GetRowRect(2).center();

    {
        // Before the menu is registered, it is reported and nothing shows.
        AssertCatcher asserts;
        // This half needs a menu that is not registered yet, so it must stay ahead of
        // RegisterTableListMenu.
        ASSERT_EQ(FindMenuResource(IDR_MENU_TABLE_LIST), nullptr);
        QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
        // A click simulated by QTest on a widget delivers only the mouse events, so the context
        // menu event is built and sent by hand.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &menu);
        EXPECT_TRUE(asserts.Saw("pMenu"));
        EXPECT_EQ(m_pList->GetContextMenu(), nullptr);
    }

    CListCtrl4Table::RegisterTableListMenu();
    QTest::mouseClick(viewport, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &menu);
    QMenu* popup = m_pList->GetContextMenu();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(m_pList->GetFocusedItem(), 0);
    EXPECT_EQ(m_pList->GetSelectedCount(), 0u);
    std::vector<std::string> texts;
    QAction* insert = nullptr;
    for (QAction* action : popup->actions())
    {
        // Separators are kept as "-" so that the grouping is compared too. For other entries only
        // the part before a tab is taken, which leaves out the shortcut text.
        if (action->isSeparator())
            texts.push_back("-");
        else
            texts.push_back(action->text().section('\t', 0, 0).toStdString());
        if (action->text().startsWith("Insert Row"))
            insert = action;
    }
    const std::vector<std::string> expected = {
        "Cu&t",     "&Copy",           "&Paste", "-",      "Add Row", "Insert Row",
        "Edit Row", "Delete Selected", "-",     "Extern", "-",       "Row Delimiters"};
    EXPECT_EQ(texts, expected);
    ASSERT_NE(insert, nullptr);
    insert->trigger();
    EXPECT_EQ(m_pView->Count("command:33671"), 1u);
}

TEST_F(TableListTest, ComboCellsOfferTheParentsChoices)
{
    Build("c0,b,c\n");
    m_pList->m_nComboColumn = 0;
    m_pList->SetFocusedItem(0);
    // Three choices are all visible at once; 25 are all in the combo, but its popup is limited to
    // kInPlaceComboMaxVisible lines.
    const struct
    {
        size_t choices;
        int visible;
    } cases[] = {{3, 3}, {25, kInPlaceComboMaxVisible}};
    for (const auto& c : cases)
    {
        m_pView->m_nChoices = c.choices;
        Key(Qt::Key_Return);
        auto* combo = qobject_cast<QComboBox*>(m_pList->GetInPlaceEditor());
        ASSERT_NE(combo, nullptr);
        EXPECT_EQ(combo->count(), int(c.choices));
        EXPECT_EQ(combo->maxVisibleItems(), c.visible);
        // The entry equal to the cell is the one selected.
        EXPECT_EQ(combo->currentText(), "c0");
        // Another entry is picked before Escape, so the unchanged cell shows that the choice was
        // discarded.
        combo->setCurrentIndex(2);
        QTest::keyClick(combo, Qt::Key_Escape);
        EXPECT_EQ(m_pList->GetInPlaceEditor(), nullptr);
        EXPECT_EQ(Cell(0, 0), "c0");
    }
    Key(Qt::Key_Return);
    auto* combo = qobject_cast<QComboBox*>(m_pList->GetInPlaceEditor());
    ASSERT_NE(combo, nullptr);
    combo->setCurrentIndex(2);
    QTest::keyClick(combo, Qt::Key_Return);
    // Index 2 is the third choice, "c2". The parent still offers 25 from the last case.
    EXPECT_EQ(Cell(0, 0), "c2");
}
