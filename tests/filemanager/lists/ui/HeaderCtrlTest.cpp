// The header typed into and dragged as a user would: filter texts and
// their announcements, the width clamp, Tab between the filters, Escape,
// the filter menu and the column menu.
#include "tests/filemanager/lists/ui/ListWidgetFixtures.h"

#include "platform/ui/CmdUI.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QTableView>
#include <QToolButton>

namespace
{
// HDN_FILTERCHANGE as the view hears it: from the list, with its id.
const std::string kFilterChange = "notify:-312:7";

class HeaderTest : public ListWidgetTest
{
protected:
    CFilterEdit* Filter(int logical) { return m_pList->GetHeader()->GetFilterEdit(logical); }
    void Focus(QWidget* w)
    {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, w->height() / 2));
    }
    // Lists the command ids in menu order. Separators are skipped, since they stand for no
    // command.
    std::vector<UINT> MenuCommands(QMenu* menu)
    {
        std::vector<UINT> ids;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                ids.push_back(GetActionCommandId(action));
        return ids;
    }
};

TEST_F(HeaderTest, TypingAndDeletingAFilterAnnouncesEachChange)
{
    Build(20);
    CFilterEdit* edit = Filter(1);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    Focus(edit);
    QTest::keyClicks(edit, "j");
    EXPECT_EQ(m_pView->Count(kFilterChange), 1u);
    FilterMap filters;
    m_pList->GetFilterTexts(filters);
    EXPECT_EQ(WideToUtf8(filters[kExtColumn]), "j");
    // The same text again, by key releases and mouse moves, is no change.
    QTest::keyClick(edit, Qt::Key_Shift);
    QTest::mouseMove(edit, QPoint(10, 5));
    edit->SetFilterText(u"j");
    EXPECT_EQ(m_pView->Count(kFilterChange), 1u);
    // Deleting the only letter is a change of its own. The map still holds "j" from the read
    // above, so for it to be empty afterwards GetFilterTexts must drop old entries and leave out
    // columns without a text.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(m_pView->Count(kFilterChange), 2u);
    m_pList->GetFilterTexts(filters);
    EXPECT_TRUE(filters.empty());
    // Suppressed, the change is kept but not passed on.
    m_pList->m_bSuppressHeaderNotify = true;
    QTest::keyClicks(edit, "k");
    EXPECT_EQ(m_pView->Count(kFilterChange), 2u);
    m_pList->GetFilterTexts(filters);
    EXPECT_EQ(WideToUtf8(filters[kExtColumn]), "k");
}

TEST_F(HeaderTest, AMegabyteFilterIsApplied)
{
    Build(20);
    CFilterEdit* edit = Filter(0);
    Focus(edit);
    // 1,048,576 characters, pasted in one go. None may be cut off, and the paste counts as a
    // single change.
    const QString big(1 << 20, QChar(u'a'));
    QGuiApplication::clipboard()->setText(big);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    FilterMap filters;
    m_pList->GetFilterTexts(filters);
    EXPECT_EQ(filters[kNameColumn].size(), size_t(1 << 20));
    EXPECT_EQ(m_pView->Count(kFilterChange), 1u);
}

TEST_F(HeaderTest, DraggedWidthsAreClamped)
{
    Build(20);
    QHeaderView* header = m_pList->GetHeader();
    const struct
    {
        int to;
        int expected;
    } cases[] = {{10, 30}, {3000, 2000}, {120, 120}};
    // The rounds build on each other: each starts from the width the one before left, so the edge
    // is worked out anew every time.
    for (const auto& c : cases)
    {
        const int left = header->sectionViewportPosition(0);
        // The last pixel of the column is where its edge is grabbed. Letting go at left + to - 1
        // moves the edge by exactly the difference in width: from 2000 to 120 the press is at
        // 1999, the release at 119, and the column shrinks by 1880.
        const QPoint edge(left + header->sectionSize(0) - 1, header->height() / 4);
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, edge);
        QTest::mouseMove(header->viewport(), QPoint(left + c.to / 2, edge.y()));
        QTest::mouseMove(header->viewport(), QPoint(left + c.to - 1, edge.y()));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                            QPoint(left + c.to - 1, edge.y()));
        EXPECT_EQ(header->sectionSize(0), c.expected) << c.to;
        // The details view's columns follow.
        EXPECT_EQ(static_cast<QTableView*>(m_pList->GetView())->columnWidth(0), c.expected);
    }
    // Only the first column was dragged, so the other two keep their widths, and the first has
    // that of the last round.
    EXPECT_EQ(WideToUtf8(m_pList->GetColumnWidths()), "120,80,100");
}

TEST_F(HeaderTest, TabMovesBetweenFiltersAndWraps)
{
    Build(20);
    Focus(Filter(0));
    // Qt reports Shift+Tab as Key_Backtab. Going back from the first filter wraps to the last of
    // the three, and Tab from there wraps forward again.
    QTest::keyClick(Filter(0), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Filter(2));
    QTest::keyClick(Filter(2), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Filter(0));
    QTest::keyClick(Filter(0), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Filter(1));
    // Ctrl+Tab goes back to the list.
    QTest::keyClick(Filter(1), Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_TRUE(m_pList->GetView()->hasFocus());
}

TEST_F(HeaderTest, EscapeTogglesTheFilterBarWhenTheViewIgnoresIt)
{
    Build(20);
    // Taken while the bar is still shown, to compare with the height after it is hidden.
    const int withBar = m_pList->GetHeader()->sizeHint().height();
    Focus(Filter(0));
    QTest::keyClick(Filter(0), Qt::Key_Escape);
    EXPECT_EQ(m_pView->Count("command:1025"), 1u);
    // One Escape must end in exactly one command here. A second would toggle the bar back on.
    EXPECT_EQ(m_pMain->m_commands, std::vector<UINT>{ID_VIEW_FILTERBAR});
    EXPECT_FALSE(m_pList->IsFilterBarShown());
    // The list's own state has changed by now, but the widgets are looked at only after pending
    // events have run.
    QApplication::processEvents();
    EXPECT_FALSE(Filter(0)->isVisible());
    EXPECT_LT(m_pList->GetHeader()->sizeHint().height(), withBar);
}

TEST_F(HeaderTest, OnlyTheExtensionColumnOffersExtensionLists)
{
    Build(20);
    const std::vector<UINT> lists = {ID_INSERT_IMAGE_EXTENSIONS, ID_INSERT_VIDEO_EXTENSIONS,
                                     ID_INSERT_MUSIC_EXTENSIONS};
    // True only if all three lists are offered. Its negation would not do for the name column, as
    // a menu with one or two of them would pass; there each id is looked for on its own.
    const auto hasLists = [&](const std::vector<UINT>& ids)
    {
        for (UINT id : lists)
            if (std::find(ids.begin(), ids.end(), id) == ids.end())
                return false;
        return true;
    };
    const auto openMenu = [&](CFilterEdit* edit)
    {
        Focus(edit);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), edit->mapToGlobal(QPoint(5, 5)));
        // sendEvent returns only after the edit has handled the event, so the menu can be asked
        // for right away.
        QApplication::sendEvent(edit, &menu);
        return m_pList->GetHeader()->GetFilterMenu();
    };
    QMenu* extension = openMenu(Filter(1));
    ASSERT_NE(extension, nullptr);
    EXPECT_TRUE(hasLists(MenuCommands(extension)));
    // Choosing "Images" fills in the list and announces it.
    for (QAction* action : extension->actions())
        if (GetActionCommandId(action) == ID_INSERT_IMAGE_EXTENSIONS)
            action->trigger();
    FilterMap filters;
    m_pList->GetFilterTexts(filters);
    EXPECT_EQ(WideToUtf8(filters[kExtColumn]), "bmp;cda;emf;gif;jfif;jpe;jpeg;jpg;pic;png;psd");
    // The whole list goes in as one change, not one for each extension.
    EXPECT_EQ(m_pView->Count(kFilterChange), 1u);
    // The first menu is closed and its events are run before the next one is opened, so the two
    // popups never overlap.
    extension->close();
    QApplication::processEvents();
    QMenu* name = openMenu(Filter(0));
    ASSERT_NE(name, nullptr);
    const std::vector<UINT> ids = MenuCommands(name);
    // An empty menu would pass the loop below without proving anything.
    EXPECT_FALSE(ids.empty());
    for (UINT id : lists)
        EXPECT_EQ(std::find(ids.begin(), ids.end(), id), ids.end());
}

TEST_F(HeaderTest, ColumnMenuChecksTheShownColumns)
{
    Build(20);
    QHeaderView* header = m_pList->GetHeader();
    // Half the caption height keeps the click on the captions and off the filters in the same
    // header.
    QTest::mouseClick(header->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(20, m_pList->GetHeader()->CaptionHeight() / 2));
    QMenu* menu = m_pList->GetHeader()->GetColumnMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (QAction* action : menu->actions())
        items.push_back(action->text().toStdString() + (action->isChecked() ? " +" : " -"));
    // The ampersand is doubled because Qt takes a single one in an action's text as the mark of a
    // shortcut letter; the user sees "Size & Bytes". Hidden columns are listed as well, only
    // unchecked.
    EXPECT_EQ(items, (std::vector<std::string>{"Name +", "Extension +", "Size && Bytes +",
                                               "Attributes -"}));
    // A choice goes to the view.
    menu->actions()[3]->trigger();
    EXPECT_EQ(m_pView->Count("command:40004"), 1u);
}

TEST_F(HeaderTest, FilterButtonIsAnnouncedWithTheListsId)
{
    Build(20);
    const auto buttons = m_pList->GetHeader()->viewport()->findChildren<QToolButton*>();
    // One button for each of the three shown columns. This must hold before buttons[1] is used
    // below.
    ASSERT_EQ(buttons.size(), 3);
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(m_pView->Count("notify:-313:7"), 1u);
    m_pList->m_bSuppressHeaderNotify = true;
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    // Still 1: the second click was made while header notifications are suppressed and must not
    // reach the view.
    EXPECT_EQ(m_pView->Count("notify:-313:7"), 1u);
}

TEST_F(HeaderTest, MovedColumnIsSavedAndShownInItsPlace)
{
    Build(20);
    QHeaderView* header = m_pList->GetHeader();
    // moveSection takes positions on screen, not column ids. Size goes from last to first, which
    // pushes Name to position 1 and Extension to position 2.
    header->moveSection(2, 0);
    QApplication::processEvents();
    EXPECT_EQ(m_pView->Count("1028:0"), 1u);
    EXPECT_EQ(m_pView->Count("command:33068"), 1u);
    EXPECT_EQ(m_pList->GetColumnIdAtOrder(0), kSizeColumn);
    // Cell texts follow the display order.
    EXPECT_EQ(WideToUtf8(m_pList->GetCellText(3, 1)), "r3");
}
} // namespace
