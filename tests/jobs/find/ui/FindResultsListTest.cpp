// The results list and its row actions, the column commands and their
// persistence, the history combos and the content-select buttons.
#include "tests/jobs/find/ui/FindDialogFixture.h"

#include "app/core/ProgramOptions.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/find/ContentSelect.h"
#include "jobs/find/ui/ContentSelectButtons.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/tree/Index2File.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"

#include "tests/harness/QtTestHarness.h"
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <any>

namespace
{
// Builds small result trees, shows them in the find dialog and drives its controls with simulated
// clicks, commands and notifications. MakeResult turns Row entries into a result, ShowResult hands
// that to the dialog, and RowEndingWith finds where an entry ended up on screen before a test
// focuses or double-clicks it. What the dialog sends out is read back from the recording main
// window and panel. The program options and the static hooks for menus, browsing and starting
// programs outlive a single test, so tests that change them put them back at their end.
struct Row
{
    std::string path; // relative, '/' nests
    // Passed to the result unchanged. The tests use 0x20 for files, 0x10 for a folder and 0x20000
    // for a stream row.
    uint32_t attributes;
};

// A result over the tree's root: row 0 is the parent row, then the rows.
ResultStructure* MakeResult(const std::string& root, const std::vector<Row>& rows)
{
    auto* results = new ResultStructure;
    Index2FileBase* tree = CreateIndex2File(14);
    tree->AllocateBlock(u"TimeSize", 9);
    // cUIMax fills the parent argument because the root has no parent; everything below it passes
    // the index returned here.
    const uint32_t top = tree->AddResource(Utf8ToWide(root), cUIMax);
    results->AddIndex2File(tree);
    results->Reserve(uint32_t(rows.size()), false, false);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        uint32_t parent = top;
        size_t from = 0;
        const std::string& path = rows[i].path;
        // Adds one entry for each part that ends at a slash and makes it the parent of the next.
        // For "docs/alpha.txt/meta" this adds "docs" under the root and "alpha.txt" under "docs",
        // leaving "meta" as the rest.
        for (size_t slash; (slash = path.find('/', from)) != std::string::npos; from = slash + 1)
            parent = tree->AddResource(Utf8ToWide(path.substr(from, slash - from)), parent);
        results->Add(0, tree->AddResource(Utf8ToWide(path.substr(from)), parent), false);
        // The parent row takes index 0 without an Add here, so rows[0] sits at index 1 and its
        // attributes must be set there.
        results->SetAttributes(uint32_t(i + 1), rows[i].attributes);
    }
    results->SetSearchPaths(Utf8ToWide(root));
    return results;
}

class FindResultsTest : public FindDialogTest
{
protected:
    // Hands a result to the dialog as the registry does after a search.
    void ShowResult(const std::vector<Row>& rows)
    {
        m_pDialog->SetResult(MakeResult(m_tree.Root(), rows));
        m_pDialog->OnResultsReady();
    }
    // The shown row whose path ends so.
    int32_t RowEndingWith(const std::string& tail)
    {
        CDataDisplay4Shell* model = m_pDialog->GetDisplayStructure();
        // Walks the rows in shown order and maps each to its item index, so callers get a row they
        // can focus or click whatever the sort order. The first match wins.
        for (uint32_t row = 0; row < model->GetItemCount(); ++row)
        {
            const std::string path = WideToUtf8(model->GetItemPath(model->GetItemIndex(row)));
            // The size test has to come first: for a path shorter than the tail the unsigned
            // subtraction would wrap to a huge offset and compare would throw.
            if (path.size() >= tail.size() &&
                path.compare(path.size() - tail.size(), tail.size(), tail) == 0)
                return int32_t(row);
        }
        // No row matched. The list takes -1 as "nothing focused", so a caller should check the
        // value before using it as a row.
        return -1;
    }
    void DoubleClick(int32_t row, Qt::KeyboardModifiers modifiers = {})
    {
        CListCtrl4Shell* list = m_pDialog->GetResultsList();
        list->EnsureFocusedItemVisible(false);
        const QRect rect = list->GetRowRect(row);
        // An empty rectangle has no point to click on. The assertion leaves only this helper, so
        // the calling test goes on with its own checks.
        ASSERT_FALSE(rect.isEmpty()) << row;
        QTest::mouseDClick(list->GetView()->viewport(), Qt::LeftButton, modifiers, rect.center());
    }
    std::vector<int32_t> HeaderIds()
    {
        CHeaderCtrlVrk* header = m_pDialog->GetResultsList()->GetHeader();
        std::vector<int32_t> ids;
        // Goes by visual position, so the ids come out left to right as the user sees them, also
        // after a section was moved. Logical indexes would keep the old order.
        for (int visual = 0; visual < header->count(); ++visual)
            ids.push_back(header->GetColumnId(header->logicalIndex(visual)));
        return ids;
    }
};

TEST_F(FindResultsTest, GoToOnAStreamRowShowsTheFileAsTheFolder)
{
    m_pDialog->SetTargetWindow(m_pPanel->m_hWnd);
    // The stream is a child entry of its file, so its path in the tree ends in "/meta" and not yet
    // in ":meta".
    ShowResult({{"docs/alpha.txt", 0x20}, {"docs/alpha.txt/meta", 0x20000}});
    const int32_t row = RowEndingWith("/meta");
    ASSERT_GE(row, 0);
    m_pDialog->GetResultsList()->SetFocusedItem(row);
    // Drops what was recorded while the dialog was set up, so the codes checked below come from
    // the click alone.
    m_main.notifies.clear();
    QTest::mouseClick(Control<QPushButton>(3), Qt::LeftButton);

    const std::string file = m_tree.Path("docs/alpha.txt");
    // The order matters: 1127 carries the folder to show, and 1126 follows with the value 1.
    ASSERT_EQ(m_main.Codes(), (std::vector<UINT>{1127, 1126}));
    const auto* folder = std::any_cast<WString>(&m_main.notifies[0].payload);
    ASSERT_TRUE(folder);
    EXPECT_EQ(WideToUtf8(*folder), file);
    // The pointer form of any_cast gives null on another type instead of throwing, and the type
    // must match exactly: a payload stored as plain int would fail here.
    const auto* refresh = std::any_cast<WPARAM>(&m_main.notifies[1].payload);
    ASSERT_TRUE(refresh);
    EXPECT_EQ(*refresh, 1u);
    // The item to focus is named in stream form, file and stream joined by a colon, though the
    // tree nests them with a slash.
    EXPECT_EQ(WideToUtf8(m_pPanel->pathToFocus), file + ":meta");
    EXPECT_TRUE(DialogRows().empty());
    EXPECT_EQ(m_main.commands.back().first, 32928u);

    // Without a panel to work for, Go to only closes the pane.
    ShowResult({{"docs/alpha.txt", 0x20}});
    m_pDialog->SetTargetWindow(m_pViewer->m_hWnd);
    m_pDialog->GetResultsList()->SetFocusedItem(RowEndingWith("alpha.txt"));
    m_main.notifies.clear();
    m_main.commands.clear();
    QTest::mouseClick(Control<QPushButton>(3), Qt::LeftButton);
    EXPECT_TRUE(m_main.notifies.empty());
    ASSERT_EQ(m_main.commands.size(), 1u);
    EXPECT_EQ(m_main.commands[0].first, 32928u);
    // The rows are still there, unlike after a Go to that reached a panel, which empties the list.
    EXPECT_FALSE(DialogRows().empty());
}

TEST_F(FindResultsTest, DoubleClickOpensFilesNotFoldersNotWithCtrl)
{
    std::vector<WString> desktop;
    std::vector<std::pair<WString, WString>> started;
    bool desktopWorks = true;
    // Both hooks capture locals of this test by reference, so they must be cleared before it
    // returns; a later call would otherwise touch dead variables.
    CFindFileDlg::s_openWithDesktop = [&](const WString& path)
    {
        desktop.push_back(path);
        return desktopWorks;
    };
    CFindFileDlg::s_startProgram = [&](const WString& program, const WString& arg)
    {
        started.emplace_back(program, arg);
        return true;
    };
    CProgramOptions::GetInstance().m_strEditProgramPath = u"/usr/bin/my editor";
    m_tree.File("docs/alpha.txt/meta", "");
    ShowResult({{"docs/alpha.txt", 0x20}, {"docs/sub", 0x10}, {"docs/beta.txt/meta", 0x20000}});

    DoubleClick(RowEndingWith("alpha.txt"));
    ASSERT_EQ(desktop.size(), 1u);
    EXPECT_EQ(WideToUtf8(desktop[0]), m_tree.Path("docs/alpha.txt"));
    // Neither the folder nor the Ctrl double-click may reach the desktop hook, so its count stays
    // at 1 after both.
    DoubleClick(RowEndingWith("/sub"));
    DoubleClick(RowEndingWith("alpha.txt"), Qt::ControlModifier);
    EXPECT_EQ(desktop.size(), 1u);
    // A stream opens under its stream name; a failing handler falls back to
    // the editor program with the path as its only argument.
    desktopWorks = false;
    DoubleClick(RowEndingWith("/meta"));
    ASSERT_EQ(desktop.size(), 2u);
    EXPECT_EQ(WideToUtf8(desktop[1]), m_tree.Path("docs/beta.txt:meta"));
    // The desktop handler is asked first and records the path even though it reports failure; only
    // then is the editor program started, once.
    ASSERT_EQ(started.size(), 1u);
    // The program path contains a space and must arrive whole, not split into a program and an
    // argument.
    EXPECT_EQ(started[0].first, u"/usr/bin/my editor");
    EXPECT_EQ(started[0].second, desktop[1]);

    CFindFileDlg::s_openWithDesktop = nullptr;
    CFindFileDlg::s_startProgram = nullptr;
    CProgramOptions::GetInstance().m_strEditProgramPath.clear();
}

TEST_F(FindResultsTest, ColumnCommandsAndTheStoredHeader)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The column maps live in the shared options and this test rewrites them, so copies are kept
    // for the end.
    const ColumnMap savedColumns = options.m_mapFindDlgColumns;
    const ColumnPositionMap savedPositions = options.m_mapFindDlgColId2StrId;
    const std::vector<int32_t> start = HeaderIds();
    ASSERT_GE(start.size(), 4u);
    // Only the first four columns are pinned down; the rest may vary as long as commandOf knows
    // their ids.
    EXPECT_EQ(std::vector<int32_t>(start.begin(), start.begin() + 4),
              (std::vector<int32_t>{304, 158, 305, 163}));

    // Hide every shown column with its command; one comes back at its place.
    const std::map<int32_t, UINT> commandOf = {
        {304, 32960}, {158, 32817}, {305, 32961}, {163, 32866}, {151, 32810},
        {152, 32811}, {153, 32812}, {154, 32813}, {155, 32814}, {156, 32815},
        {157, 32816}, {159, 32818}, {307, 33106}, {160, 32819}, {161, 32820},
        {292, 32937}, {162, 32830}, {291, 32936}, {260, 32898}, {261, 32900}};
    // The commands toggle, so sending one for a shown column hides it. A column id absent from the
    // map makes at() throw and fails the test.
    for (int32_t id : start)
        m_pDialog->SendMessage(WM_COMMAND, commandOf.at(id));
    EXPECT_TRUE(HeaderIds().empty());
    // Size comes back before Name, yet the header then reads 304, 163: a returning column goes to
    // its own place and is not appended.
    m_pDialog->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_COLUMNS_SIZE);
    m_pDialog->SendMessage(WM_COMMAND, ID_VIEW_DISPLAY_COLUMNS_NAME);
    EXPECT_EQ(HeaderIds(), (std::vector<int32_t>{304, 163}));
    for (int32_t id : start)
        if (id != 304 && id != 163)
            m_pDialog->SendMessage(WM_COMMAND, commandOf.at(id));
    EXPECT_EQ(HeaderIds(), start);

    // Drag "Size" to the front and widen "Name"; a new dialog shows both.
    CHeaderCtrlVrk* header = m_pDialog->GetResultsList()->GetHeader();
    // moveSection takes visual positions. Taking 163 from position 3 to 0 turns 304, 158, 305, 163
    // into 163, 304, 158, 305. Logical indexes stay as they were, which is why the width below is
    // set through LogicalIndexOfColumn.
    header->moveSection(3, 0);
    header->resizeSection(header->LogicalIndexOfColumn(304), 260);
    DestroyDialog();
    MakeDialog();
    const std::vector<int32_t> again = HeaderIds();
    ASSERT_GE(again.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(again.begin(), again.begin() + 4),
              (std::vector<int32_t>{163, 304, 158, 305}));
    header = m_pDialog->GetResultsList()->GetHeader();
    EXPECT_EQ(header->sectionSize(header->LogicalIndexOfColumn(304)), 260);

    // The dialog has to go before the maps are restored: its layout is carried over to the next
    // dialog through the options, so closing it afterwards could overwrite the restored values.
    DestroyDialog();
    options.m_mapFindDlgColumns = savedColumns;
    options.m_mapFindDlgColId2StrId = savedPositions;
    MakeDialog();
}

TEST_F(FindResultsTest, ClearItemsOfTheHistoryCombos)
{
    CProgramOptions& options = CProgramOptions::GetInstance();
    // The combos take their entries when the dialog is made, so the histories are set while no
    // dialog exists.
    DestroyDialog();
    options.m_mapSearchHistory = {{u"alpha", u""}, {u"beta", u""}};
    options.ResetProjectHistoryTo({u"/x", u"/y"});
    MakeDialog();

    QComboBox* find = Combo(1015);
    // Two stored searches plus the clear item, which comes last at index 2.
    ASSERT_EQ(find->count(), 3);
    EXPECT_EQ(find->itemText(2), QStringLiteral("... Clear search history ..."));
    find->setFocus();
    find->setCurrentIndex(1);
    // Emits the signal directly, as if the user had picked the clear item; the combo's current
    // index stays at 1 until the handler acts.
    find->activated(2);
    EXPECT_EQ(find->count(), 1);
    EXPECT_TRUE(find->currentText().isEmpty());
    EXPECT_TRUE(options.m_mapSearchHistory.empty());

    QComboBox* lookIn = Combo(1017);
    ASSERT_EQ(lookIn->count(), 3);
    EXPECT_EQ(lookIn->itemText(2), QStringLiteral("Clear history..."));
    lookIn->activated(2);
    EXPECT_EQ(lookIn->count(), 1);
    EXPECT_TRUE(lookIn->currentText().isEmpty());
    // The stored history stays.
    EXPECT_EQ(options.GetProjectHistory(), (std::vector<WString>{u"/x", u"/y"}));
    options.ResetProjectHistoryTo({});
}

TEST_F(FindResultsTest, SyntaxControlsFollowUseSyntaxAndContentFilter)
{
    auto* use = Control<QCheckBox>(1180);
    QComboBox* syntax = Combo(1185);
    QComboBox* content = Combo(1030);
    auto* findPieces = Control<CExpressionSelectButton>(1020);
    auto* replacePieces = Control<CExpressionSelectButton>(1028);
    // The syntax combo and the find button are on when use is set and content is not 1; the
    // replace button also needs syntax 0. The find button's submenu follows syntax alone, 0 to 4,
    // 1 to 6 and 2 to 7, even while the button is disabled, as the first and last cases show.
    struct
    {
        bool use;
        int syntax;
        int content;
        bool syntaxOn, findPiecesOn, replacePiecesOn;
        int findMode;
    } cases[] = {
        {false, 1, 2, false, false, false, 6}, {true, 1, 2, true, true, false, 6},
        {true, 0, 2, true, true, true, 4},     {true, 2, 0, true, true, false, 7},
        {true, 0, 1, false, false, false, 4},
    };
    // The cases run on one dialog, so each sets all three controls and depends on nothing the case
    // before left behind.
    for (const auto& c : cases)
    {
        use->setChecked(c.use);
        syntax->setCurrentIndex(c.syntax);
        content->setCurrentIndex(c.content);
        EXPECT_EQ(syntax->isEnabled(), c.syntaxOn) << c.use << c.syntax << c.content;
        EXPECT_EQ(findPieces->isEnabled(), c.findPiecesOn) << c.use << c.syntax << c.content;
        EXPECT_EQ(replacePieces->isEnabled(), c.replacePiecesOn) << c.use << c.syntax << c.content;
        EXPECT_EQ(findPieces->GetSubmenu(), c.findMode) << c.use << c.syntax << c.content;
    }
}

TEST_F(FindResultsTest, ExpressionButtonPutsPiecesIntoTheFindText)
{
    Control<QCheckBox>(1180)->setChecked(true);
    Combo(1185)->setCurrentIndex(0);
    QLineEdit* edit = Combo(1015)->lineEdit();
    edit->setText(QStringLiteral("xabc"));
    // Selects "abc" and leaves the "x" outside, so the result shows that only the selection is
    // wrapped.
    edit->setSelection(1, 3);
    auto* pieces = Control<CExpressionSelectButton>(1020);
    auto* other = Control<CExpressionSelectButton>(1028);
    int menusShown = 0;
    // Takes the place of the modal menu and returns the chosen command id, with 0 for no choice.
    CDirSelectButton::s_execMenu = [&](QMenu& menu, const QPoint&) -> uint32_t
    {
        // Were the nested click below not ignored, it would enter this hook again and the count
        // would pass 1.
        ++menusShown;
        // A click on a button of the same class meanwhile is ignored.
        QTest::mouseClick(other, Qt::LeftButton);
        // Picks 33470 only if the menu really offers it; with a wrong menu the hook returns 0 and
        // the text check fails.
        for (QAction* action : menu.actions())
            if (action->data().toUInt() == 33470)
                return 33470;
        return 0;
    };
    QTest::mouseClick(pieces, Qt::LeftButton);
    EXPECT_EQ(menusShown, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("x(abc)*"));
    // The caret lands behind the inserted piece: "x(abc)*" is seven characters long.
    EXPECT_EQ(edit->cursorPosition(), 7);
    // The busy state is shared by the buttons of this class and must end with the menu, or later
    // clicks would be ignored as well.
    EXPECT_FALSE(CExpressionSelectButton::IsBusy());

    // Closing the menu without a choice leaves the field alone.
    CDirSelectButton::s_execMenu = [&](QMenu&, const QPoint&) -> uint32_t { return 0; };
    QTest::mouseClick(pieces, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("x(abc)*"));

    // Hex with nothing selected converts the whole field.
    Combo(1185)->setCurrentIndex(2);
    edit->setText(QStringLiteral("AB"));
    edit->deselect();
    CDirSelectButton::s_execMenu = [&](QMenu&, const QPoint&) -> uint32_t { return 33650; };
    QTest::mouseClick(pieces, Qt::LeftButton);
    // "A" is 0x41 and "B" is 0x42, so the two characters become four hex digits.
    EXPECT_EQ(edit->text(), QStringLiteral("4142"));
    CDirSelectButton::s_execMenu = nullptr;
}

TEST(ContentSelectButtons, DirMacrosGoInAtTheCaretAndBrowseCancelChangesNothing)
{
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* button = new CDirSelectButton(&window);
    button->SetTarget(edit, 4, findfile::kContentSelectMenu, findfile::kPopupArg, false, u"");
    edit->setText(QStringLiteral("run  now"));
    // Position 4 lies between the two spaces, so the inserted macro ends up with one space on
    // either side.
    edit->setCursorPosition(4);
    CDirSelectButton::s_execMenu = [](QMenu&, const QPoint&) -> uint32_t { return 33281; };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("run ${FullName} now"));

    button->SetTarget(edit, 4, findfile::kContentSelectMenu, findfile::kPopupDir, true, u"");
    CDirSelectButton::s_execMenu = [](QMenu&, const QPoint&) -> uint32_t
    { return ID_CONTENT_SELECT_BROWSE; };
    // An unchanged text alone would also pass if browsing never started, so the calls are counted.
    // The empty string the hook returns stands for a cancelled dialog.
    int browsed = 0;
    CDirSelectButton::s_browse = [&](QWidget*, bool file, const WString&, const WString&)
    {
        ++browsed;
        EXPECT_TRUE(file);
        return WString();
    };
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(browsed, 1);
    EXPECT_EQ(edit->text(), QStringLiteral("run ${FullName} now"));

    auto* fileButton = new CFileSelectButton(&window);
    fileButton->SetTarget(edit, 2, 0, 0, true, u"");
    fileButton->m_initialFolder = u"/srv";
    CDirSelectButton::s_browse = [&](QWidget*, bool, const WString&, const WString& start)
    {
        EXPECT_EQ(start, u"/srv");
        return WString(u"/srv/f.txt");
    };
    // Emptied first, so the chosen path must be the whole text afterwards.
    edit->setText(QString());
    QTest::mouseClick(fileButton, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/f.txt"));
    // Cleared because the browse hooks capture locals and both hooks are static, shared with the
    // other tests.
    CDirSelectButton::s_execMenu = nullptr;
    CDirSelectButton::s_browse = nullptr;
}
} // namespace

namespace
{
TEST_F(FindResultsTest, ViewButtonsAndTheListsRequests)
{
    ShowResult({{"docs/alpha.txt", 0x20}, {"docs/beta.txt", 0x20}});
    CListCtrl4Shell* list = m_pDialog->GetResultsList();
    EXPECT_EQ(list->GetViewKind(), ListViewKind::Details);
    QTest::mouseClick(Control<QToolButton>(1023), Qt::LeftButton);
    EXPECT_EQ(list->GetViewKind(), ListViewKind::Icon);
    EXPECT_TRUE(Control<QToolButton>(1023)->isChecked());
    // The two view buttons exclude each other: checking one releases the other.
    EXPECT_FALSE(Control<QToolButton>(1024)->isChecked());
    const QImage icons = m_pDialog->grab().toImage();
    EXPECT_TRUE(ImageHasContent(icons));
    SaveTestImage(icons, "find-dialog-icon-view");
    QTest::mouseClick(Control<QToolButton>(1024), Qt::LeftButton);
    EXPECT_EQ(list->GetViewKind(), ListViewKind::Details);
    EXPECT_EQ(HeaderIds().size(), size_t(list->GetHeader()->count()));
    EXPECT_EQ(DialogRows(), (std::vector<std::string>{"alpha.txt", "beta.txt"}));

    // 1224 answers the model; 1225 and 33066 take the header into the maps.
    NMPAYLOAD ask = MakeNotify(list->m_hWnd, 1040, 1224);
    // The answer is the model's address itself, returned as the message result.
    EXPECT_EQ(m_pDialog->SendMessage(WM_NOTIFY, 1040, LPARAM(&ask)),
              LRESULT(m_pDialog->GetDisplayStructure()));
    CHeaderCtrlVrk* header = list->GetHeader();
    header->moveSection(1, 0);
    // Read after the move, so this is the id of the column now in front, whichever it is.
    const int32_t moved = header->GetColumnId(header->logicalIndex(0));
    NMPAYLOAD save = MakeNotify(list->m_hWnd, 1040, 1225);
    EXPECT_EQ(m_pDialog->SendMessage(WM_NOTIFY, 1040, LPARAM(&save)), 0);
    // The move has reached the model's column info by way of the 1225 request; position 0 is the
    // front.
    EXPECT_EQ(m_pDialog->GetDisplayStructure()->GetColumnInfo(moved).m_nPosition, 0);
    m_pDialog->SendMessage(WM_COMMAND, ID_UPDATE_VIEWS_COLUMNS);
    // The update must keep the moved column in front and not bring back the earlier order.
    EXPECT_EQ(HeaderIds().front(), moved);
}

TEST_F(FindResultsTest, FocusComingInTakesTheTargetAndItsFolder)
{
    // The panel lists a folder: its result's root becomes the look-in.
    ResultStructure* listing = MakeResult(m_tree.Path("docs"), {{"alpha.txt", 0x20}});
    m_pPanel->m_pDoc->SetResult(listing);
    m_main.activeView = m_pPanel;
    m_main.notifies.clear();
    // Focus has to start outside the dialog, because the target and its folder are taken when
    // focus comes in.
    m_pHost->setFocus();
    QTest::mouseClick(Combo(1013)->lineEdit(), Qt::LeftButton);
    EXPECT_EQ(m_main.Codes(), std::vector<UINT>{1154});
    EXPECT_EQ(m_pDialog->GetTargetWindow(), m_pPanel->m_hWnd);
    EXPECT_EQ(Combo(1017)->currentText().toStdString(), m_tree.Path("docs"));
    EXPECT_EQ(Combo(1017)->itemText(0).toStdString(), m_tree.Path("docs"));

    // A folder listing's paths end with the list separator: the look-in
    // shows the folder alone.
    m_pPanel->m_pDoc->SetResult(MakeResult(m_tree.Path("docs/") + ";", {{"alpha.txt", 0x20}}));
    // Leaves the dialog again, so that the next click counts as a new entry and reads the changed
    // listing.
    m_pHost->setFocus();
    QTest::mouseClick(Combo(1013)->lineEdit(), Qt::LeftButton);
    // Only the ";" is cut off; the slash before it belongs to the folder and stays.
    EXPECT_EQ(Combo(1017)->currentText().toStdString(), m_tree.Path("docs/"));

    // The main window's entry points.
    m_pDialog->SetFindText(u"from the bar");
    EXPECT_EQ(Combo(1015)->currentText(), QStringLiteral("from the bar"));
    m_pDialog->SetSearchUp(true);
    EXPECT_TRUE(m_pDialog->GetSearchUp());
    // Moves focus away first, otherwise RestoreFocus could pass without doing anything.
    m_pHost->setFocus();
    m_pDialog->RestoreFocus();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && (m_pDialog->isAncestorOf(focus) || focus == m_pDialog));
}
} // namespace
