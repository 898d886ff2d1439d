/*
 * Tests the dialog that lists the open MDI windows and activates, saves, closes, minimises or
 * arranges the selected ones. The fixture opens five documents and keeps each window paired with
 * its document; the dialog is then operated with real mouse clicks and the result is read from the
 * windows themselves. List rows are sorted by title, so tests find a window's row by the pointer
 * stored in it. A document that closes has to leave m_docs as well, because the clean-up walks
 * that map and touches what is in it.
 */
#include "app/ui/WindowList.h"

#include "platform/Utf8.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "tests/harness/QtTestHarness.h"

#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyleOptionTitleBar>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{

class CListedDoc : public CDocument
{
    DECLARE_DYNCREATE(CListedDoc)
public:
    // Counts saves, and OnSaveDocument reports success without writing anything, so the paths
    // given to the documents need not exist.
    int m_nSaves = 0;
    bool m_bRefuseClose = false;
    bool OnSaveDocument(const WChar*) override
    {
        ++m_nSaves;
        return true;
    }
    bool CanCloseFrame(CFrameWnd* pFrame) override
    {
        // A refusal acts like a user who cancels the closing. Without one, the base class decides.
        return !m_bRefuseClose && CDocument::CanCloseFrame(pFrame);
    }
};
IMPLEMENT_DYNCREATE(CListedDoc, CDocument)

class CListedView : public CView
{
    DECLARE_DYNCREATE(CListedView)
};
IMPLEMENT_DYNCREATE(CListedView, CView)

class CListedApp : public CWinApp
{
public:
    CListedApp() : CWinApp(u"Varkel") {}
};

class WindowListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pMain = new CMDIFrameWnd;
        ASSERT_TRUE(m_pMain->LoadFrame(128));
        m_app.m_pMainWnd = m_pMain;
        m_pMain->resize(900, 600);
        m_pMain->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
        // The template is kept in a member because later tests open more windows from it.
        m_pTemplate =
            new CMultiDocTemplate(200, RUNTIME_CLASS(CListedDoc), RUNTIME_CLASS(CMDIChildWnd),
                                  RUNTIME_CLASS(CListedView));
        m_pTemplate->m_strDocStrings = u"\nListed\n";
        m_app.AddDocTemplate(m_pTemplate);
        // Two alike, one without a caption but with a document.
        for (const char16_t* title : {u"beta", u"alpha", u"beta", u"", u"gamma"})
        {
            auto* doc = dynamic_cast<CListedDoc*>(m_pTemplate->OpenDocumentFile(nullptr));
            ASSERT_NE(doc, nullptr);
            // A path of its own, so that Save writes without asking for one.
            doc->SetPathName((u"/nonexistent/listed-" + WString(title) + u".txt").c_str(), false);
            // The untitled entry still names its document "notes". Only the caption of its window
            // is cleared below, so the list has to fall back on the document's title.
            doc->SetTitle(title[0] ? title : u"notes");
            // A newly opened window becomes the active one, which is how the window belonging to
            // this document is found.
            CMDIChildWnd* child = m_pMain->MDIGetActive();
            ASSERT_NE(child, nullptr);
            if (!title[0])
                child->GetMdiSubWindow()->setWindowTitle(QString());
            m_docs[child] = doc;
            m_children.push_back(child);
        }
        // The second "beta" is the active window.
        m_pMain->MDIActivate(m_children[2]);
    }

    void TearDown() override
    {
        // A document that still refuses would stay open and survive the clean-up.
        for (auto& [child, doc] : m_docs)
            doc->m_bRefuseClose = false;
        m_app.CloseAllDocuments(false);
        if (m_pMain->m_hWnd)
            m_pMain->DestroyWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList Titles(CWindowList& dlg)
    {
        QStringList titles;
        for (int i = 0; i < dlg.GetList()->count(); ++i)
            titles << dlg.GetList()->item(i)->text();
        return titles;
    }

    // Clicks an entry as a user would, with Ctrl to add it to the selection.
    void Click(CWindowList& dlg, int row, bool add)
    {
        QListWidget* list = dlg.GetList();
        // The rectangle is in viewport coordinates, so the click is sent to the viewport and not
        // to the list.
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton,
                          add ? Qt::ControlModifier : Qt::NoModifier, r.center());
    }

    // One digit for each button, in the order activate, OK, save, close, cascade, tile
    // horizontally, tile vertically, minimise. "01000000" means that OK alone can be pressed.
    QString Enabled(CWindowList& dlg)
    {
        QString s;
        for (int id : std::initializer_list<int>{
                 CWindowList::IDC_ACTIVATE, int(IDOK), CWindowList::IDC_SAVE,
                 CWindowList::IDC_CLOSE, CWindowList::IDC_CASCADE, CWindowList::IDC_TILE_HORZ,
                 CWindowList::IDC_TILE_VERT, CWindowList::IDC_MINIMIZE})
            s += dlg.GetButton(id)->isEnabled() ? '1' : '0';
        return s;
    }

    // The windows of the listed rows, by the order of m_children.
    int Row(CWindowList& dlg, CMDIChildWnd* child)
    {
        // Compares the stored window pointer as a number and never follows it. Titles would not
        // do, as two windows are called "beta". The result is -1 if the window has no row.
        for (int i = 0; i < dlg.GetList()->count(); ++i)
            if (dlg.GetList()->item(i)->data(Qt::UserRole).value<quintptr>() == quintptr(child))
                return i;
        return -1;
    }

    void Open(CWindowList& dlg)
    {
        dlg.show();
        // A failed assertion here leaves this helper only; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    CListedApp m_app;
    CMDIFrameWnd* m_pMain = nullptr;
    CMultiDocTemplate* m_pTemplate = nullptr;
    // In order of opening: 0 beta, 1 alpha, 2 the active beta, 3 notes, 4 gamma. Entries stay when
    // a window closes, so indexes keep their meaning but a closed window's pointer must not be
    // followed.
    std::vector<CMDIChildWnd*> m_children;
    // Holds the windows that are still open. TearDown writes to each document in it, so an entry
    // has to go when its document closes.
    std::map<CMDIChildWnd*, CListedDoc*> m_docs;
};

TEST_F(WindowListTest, ListsTitlesSortedWithTheActiveWindowSelected)
{
    CWindowList dlg(m_pMain);
    Open(dlg);
    EXPECT_EQ(Titles(dlg), QStringList({"alpha", "beta", "beta", "gamma", "notes"}));
    const QList<QListWidgetItem*> selected = dlg.GetList()->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    // Both rows named "beta" look alike, so the stored pointer is what tells that the active one
    // is selected.
    EXPECT_EQ(selected[0]->data(Qt::UserRole).value<quintptr>(), quintptr(m_children[2]));

    const QImage image = dlg.grab().toImage();
    SaveTestImage(image, QStringLiteral("window-list"));
    QListWidget* list = dlg.GetList();
    // The row's rectangle is moved from viewport to list and from list to dialog coordinates, to
    // match the grabbed image.
    const QRect first =
        list->visualItemRect(list->item(0)).translated(list->viewport()->pos() + list->pos());
    // A list without an icon size of its own reports an invalid one, in which case 16 pixels are
    // assumed.
    const int iconWidth = list->iconSize().width() > 0 ? list->iconSize().width() : 16;
    EXPECT_GE(
        ColoursIn(image, QRect(first.left(), first.top(), iconWidth + 2, first.height())).size(),
        2u)
        << "the icon is drawn";
    EXPECT_GE(ColoursIn(image, first.adjusted(iconWidth + 4, 0, 0, 0)).size(), 2u)
        << "the title is drawn";
}

TEST_F(WindowListTest, ButtonsFollowTheSelection)
{
    CWindowList dlg(m_pMain);
    Open(dlg);
    // One window selected: cascade and both tile buttons are off, as there is nothing to arrange
    // it with.
    EXPECT_EQ(Enabled(dlg), "11110001");
    dlg.GetList()->clearSelection();
    // With nothing selected, OK is left as the way out.
    EXPECT_EQ(Enabled(dlg), "01000000");
    EXPECT_TRUE(dlg.GetButton(IDOK)->hasFocus() || QApplication::focusWidget() == nullptr ||
                dlg.focusWidget() == dlg.GetButton(IDOK));
    Click(dlg, 0, false);
    EXPECT_EQ(Enabled(dlg), "11110001");
    Click(dlg, 3, true);
    // From two windows on, arranging is possible but activating is not, since one window alone can
    // be active.
    EXPECT_EQ(Enabled(dlg), "01111111");
    Click(dlg, 4, true);
    EXPECT_EQ(Enabled(dlg), "01111111");
}

TEST_F(WindowListTest, CascadeRestoresTheSelectedAndMinimisesTheRest)
{
    CWindowList dlg(m_pMain);
    Open(dlg);
    Click(dlg, Row(dlg, m_children[1]), false);
    Click(dlg, Row(dlg, m_children[4]), true);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_CASCADE), Qt::LeftButton);
    EXPECT_EQ(m_pMain->GetMdiArea()->viewMode(), QMdiArea::SubWindowView);
    for (size_t i = 0; i < m_children.size(); ++i)
    {
        QMdiSubWindow* sub = m_children[i]->GetMdiSubWindow();
        // Windows 1 and 4 were clicked above. Every other window must end up minimised, including
        // the one that was active.
        const bool picked = i == 1 || i == 4;
        EXPECT_EQ(sub->isMinimized(), !picked) << i;
        EXPECT_FALSE(sub->isMaximized()) << i;
    }
    const QRect a = m_children[1]->GetMdiSubWindow()->geometry();
    const QRect b = m_children[4]->GetMdiSubWindow()->geometry();
    EXPECT_NE(a.topLeft(), b.topLeft()) << "cascaded, not on top of each other";
    // Each large enough to work in, the second one title lower and right.
    const QSize space = m_pMain->GetMdiArea()->viewport()->size();
    for (const QRect& r : {a, b})
    {
        EXPECT_GE(r.width(), space.width() / 2);
        EXPECT_GE(r.height(), space.height() / 2);
        EXPECT_TRUE(QRect(QPoint(0, 0), space).contains(r));
    }
    // The horizontal step must equal the vertical one: if b lies 30 lower than a, it must also lie
    // 30 to the right.
    EXPECT_EQ(b.topLeft() - a.topLeft(), QPoint(b.top() - a.top(), b.top() - a.top()));
    EXPECT_GT(b.top(), a.top());

    // Side by side, then one above the other.
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_TILE_VERT), Qt::LeftButton);
    // The same top edge means side by side, and the same left edge after the second click means
    // one above the other. The dialog stays open between the arrangements and keeps its selection.
    EXPECT_EQ(m_children[1]->GetMdiSubWindow()->geometry().top(),
              m_children[4]->GetMdiSubWindow()->geometry().top());
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_TILE_HORZ), Qt::LeftButton);
    EXPECT_EQ(m_children[1]->GetMdiSubWindow()->geometry().left(),
              m_children[4]->GetMdiSubWindow()->geometry().left());
}

TEST_F(WindowListTest, MinimiseLeavesWindowsWithoutAMinimiseBox)
{
    // One window from each side of the active one loses its minimise box, so the test covers more
    // than a single exception.
    for (size_t i : {0u, 3u})
    {
        QMdiSubWindow* sub = m_children[i]->GetMdiSubWindow();
        sub->setWindowFlags(sub->windowFlags() & ~Qt::WindowMinimizeButtonHint);
        // Changing a widget's window flags hides it, so it has to be shown again.
        sub->show();
    }
    CWindowList dlg(m_pMain);
    Open(dlg);
    dlg.GetList()->selectAll();
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_MINIMIZE), Qt::LeftButton);
    for (size_t i = 0; i < m_children.size(); ++i)
        EXPECT_EQ(m_children[i]->GetMdiSubWindow()->isMinimized(), i != 0 && i != 3) << i;
}

TEST_F(WindowListTest, SaveAndCloseTakeTheSelectedAndSkipWhatIsGone)
{
    CWindowList dlg(m_pMain);
    Open(dlg);
    Click(dlg, Row(dlg, m_children[0]), false);
    Click(dlg, Row(dlg, m_children[1]), true);
    Click(dlg, Row(dlg, m_children[4]), true);
    // One of them closes behind the dialog's back.
    CMDIChildWnd* gone = m_children[4];
    CListedDoc* goneDoc = m_docs[gone];
    // Taken out of the map before closing, as the document may be deleted by it and TearDown must
    // not meet it again.
    m_docs.erase(gone);
    goneDoc->OnCloseDocument();
    // Carries out the window's deletion now, so the dialog really holds a row for a window that is
    // gone when Save is pressed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_SAVE), Qt::LeftButton);
    EXPECT_EQ(m_docs[m_children[0]]->m_nSaves, 1);
    // The vanished window must not keep the remaining selected ones from being saved.
    EXPECT_EQ(m_docs[m_children[1]]->m_nSaves, 1);
    EXPECT_EQ(m_docs[m_children[2]]->m_nSaves, 0);
    // Five rows less the one that closed: saving also brings the list up to date.
    EXPECT_EQ(dlg.GetList()->count(), 4);

    // Closing: the user cancels for one of the two.
    Click(dlg, Row(dlg, m_children[0]), false);
    Click(dlg, Row(dlg, m_children[1]), true);
    // This document refuses, so its window must stay in the list while the other one goes.
    m_docs[m_children[1]]->m_bRefuseClose = true;
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_CLOSE), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Window 0 did close, so its entry has to be removed before TearDown.
    m_docs.erase(m_children[0]);
    // A saved document is titled by its file.
    EXPECT_EQ(Titles(dlg), QStringList({"beta", "listed-alpha.txt", "notes"}));
    // Five windows, one closed behind the dialog and one through it.
    EXPECT_EQ(m_pMain->GetChildFrames().size(), 3u);
}

TEST_F(WindowListTest, ActivateBringsTheCaretWindowForward)
{
    CWindowList dlg(m_pMain);
    Open(dlg);
    // This is the window without a caption. A row found by pointer leads to it although its
    // caption is empty.
    Click(dlg, Row(dlg, m_children[3]), false);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_ACTIVATE), Qt::LeftButton);
    EXPECT_EQ(m_pMain->MDIGetActive(), m_children[3]);
    // Activating also ends the dialog, with the same result as OK.
    EXPECT_EQ(dlg.result(), int(IDOK));
}

// The arranged windows are a passing view: maximising one of them, or a new
// window, brings the tabs back, every window in them.
TEST_F(WindowListTest, MaximisingOrANewWindowBringsTheTabsBack)
{
    QMdiArea* area = m_pMain->GetMdiArea();
    // Puts windows 1 and 4 into a cascade through a dialog of its own, which is gone again on
    // return. Used twice, because the first half of the test ends with the tabs back.
    auto arrange = [&]
    {
        CWindowList dlg(m_pMain);
        Open(dlg);
        Click(dlg, Row(dlg, m_children[1]), false);
        Click(dlg, Row(dlg, m_children[4]), true);
        QTest::mouseClick(dlg.GetButton(CWindowList::IDC_CASCADE), Qt::LeftButton);
        ASSERT_EQ(area->viewMode(), QMdiArea::SubWindowView);
    };
    // Looked up anew on each call: QMdiArea has a tab bar for its tabbed mode, so a pointer from
    // before an arrangement may no longer be valid.
    auto tabs = [&] { return area->findChild<QTabBar*>(); };

    // The maximise button on a window's title bar.
    arrange();
    QMdiSubWindow* sub = m_children[4]->GetMdiSubWindow();
    // Asks the style where it puts the maximise button, so the click lands on it whatever style is
    // in use. The option has to describe the window's real flags, state and width for the position
    // to be right.
    QStyleOptionTitleBar title;
    title.initFrom(sub);
    title.titleBarFlags = sub->windowFlags();
    title.titleBarState = sub->windowState();
    title.subControls = QStyle::SC_All;
    title.rect = QRect(0, 0, sub->width(),
                       sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &title, sub));
    const QPoint button = sub->style()
                              ->subControlRect(QStyle::CC_TitleBar, &title,
                                               QStyle::SC_TitleBarMaxButton, sub)
                              .center();
    // The pointer is moved onto the button first, as a user's would be, and the click follows at
    // the same spot.
    QTest::mouseMove(sub, button);
    QTest::mouseClick(sub, Qt::LeftButton, {}, button);
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    ASSERT_NE(tabs(), nullptr);
    EXPECT_TRUE(tabs()->isVisible());
    // All five windows are back in tabs, also the three that the cascade had minimised.
    EXPECT_EQ(tabs()->count(), 5);
    // A window minimised by the arrangement comes back whole in its tab.
    m_children[2]->MDIActivate();
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_children[2]->GetMdiSubWindow()->isMinimized());
    EXPECT_TRUE(m_children[2]->GetMdiSubWindow()->isMaximized());
    EXPECT_TRUE(m_children[2]->isVisible());

    // A new window.
    arrange();
    auto* doc = dynamic_cast<CListedDoc*>(m_pTemplate->OpenDocumentFile(nullptr));
    ASSERT_NE(doc, nullptr);
    CMDIChildWnd* added = m_pMain->MDIGetActive();
    ASSERT_NE(added, nullptr);
    // Recorded so that TearDown covers the new document too.
    m_docs[added] = doc;
    EXPECT_EQ(area->viewMode(), QMdiArea::TabbedView);
    EXPECT_EQ(tabs()->count(), 6);
    EXPECT_TRUE(added->GetMdiSubWindow()->isMaximized());
    // Index 5 is the sixth tab: the new window is placed last and is the current one.
    EXPECT_EQ(tabs()->currentIndex(), 5);
}

// Hundreds of windows, some of them closing behind the dialog's back before
// each arrangement.
TEST_F(WindowListTest, FiveHundredWindowsAndSomeClosingMeanwhile)
{
    // Made while the main window is hidden: a shown tab bar lays every tab
    // out again for each title a new window takes.
    m_pMain->hide();
    // Counts on from the fixture's five, so the new titles run from "window 5" to "window 499".
    while (m_children.size() < 500)
    {
        auto* doc = dynamic_cast<CListedDoc*>(m_pTemplate->OpenDocumentFile(nullptr));
        ASSERT_NE(doc, nullptr);
        doc->SetTitle(u"window " + Utf8ToWide(std::to_string(m_children.size())));
        CMDIChildWnd* child = m_pMain->MDIGetActive();
        m_docs[child] = doc;
        m_children.push_back(child);
    }
    m_pMain->show();
    // The window was hidden while the documents were opened, so the test waits for it to be on
    // screen before arranging anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_pMain));
    CWindowList dlg(m_pMain);
    Open(dlg);
    ASSERT_EQ(dlg.GetList()->count(), 500);
    dlg.GetList()->selectAll();
    EXPECT_EQ(Enabled(dlg), "01111111");

    // Closes window i without the dialog's knowledge. The map entry goes first and the deletion is
    // carried out at once. m_children keeps its length, so later indexes still mean the same
    // windows, and an index may be used once only.
    auto closeBehind = [&](size_t i)
    {
        CListedDoc* doc = m_docs[m_children[i]];
        m_docs.erase(m_children[i]);
        doc->OnCloseDocument();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // The first, one in the middle and the last in order of opening.
    closeBehind(0);
    closeBehind(250);
    closeBehind(499);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_CASCADE), Qt::LeftButton);
    // 500 less the 3 just closed.
    EXPECT_EQ(dlg.GetList()->count(), 497) << "the closed windows' rows are gone";
    EXPECT_EQ(dlg.GetList()->selectedItems().size(), 497) << "the selection is kept";
    // m_docs no longer holds the closed windows, so each pointer in this loop can be followed.
    for (auto& [child, doc] : m_docs)
    {
        EXPECT_FALSE(child->GetMdiSubWindow()->isMinimized());
        EXPECT_FALSE(child->GetMdiSubWindow()->isMaximized());
    }

    closeBehind(1);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_TILE_VERT), Qt::LeftButton);
    EXPECT_EQ(dlg.GetList()->count(), 496);
    QMdiArea* area = m_pMain->GetMdiArea();
    // Collects the distinct left edges. If two windows shared a column, the set would be smaller
    // than the number of windows.
    std::set<int> lefts;
    for (auto& [child, doc] : m_docs)
    {
        const QRect r = child->GetMdiSubWindow()->geometry();
        EXPECT_EQ(r.top(), 0);
        // Even with 496 columns each window has to begin inside the visible area.
        EXPECT_LT(r.left(), area->viewport()->width());
        lefts.insert(r.left());
    }
    EXPECT_EQ(lefts.size(), m_docs.size()) << "side by side, each in its own column";

    closeBehind(2);
    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_MINIMIZE), Qt::LeftButton);
    // 496 less one: minimising drops the rows of closed windows as the arrangements do.
    EXPECT_EQ(dlg.GetList()->count(), 495);
    for (auto& [child, doc] : m_docs)
        EXPECT_TRUE(child->GetMdiSubWindow()->isMinimized());

    QTest::mouseClick(dlg.GetButton(CWindowList::IDC_CLOSE), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing through the dialog has ended every document, so the map is emptied before TearDown
    // would write to them.
    m_docs.clear();
    EXPECT_TRUE(m_pMain->GetChildFrames().empty());
    EXPECT_EQ(dlg.GetList()->count(), 0);
}

// The dialog comes back where and as large as the user left it.
TEST_F(WindowListTest, PlacementComesBackInTheNextShowing)
{
    QRect left;
    {
        CWindowList dlg(m_pMain);
        Open(dlg);
        dlg.resize(620, 410);
        dlg.move(70, 90);
        QCoreApplication::processEvents();
        // Read back after the events are processed, since the window system may grant a slightly
        // different size or place from the one asked for.
        left = dlg.geometry();
        // Closed in the ordinary way with OK, and the first dialog is destroyed before the second
        // is made, so the placement has to be kept outside the dialog object.
        QTest::mouseClick(dlg.GetButton(IDOK), Qt::LeftButton);
        ASSERT_FALSE(dlg.isVisible());
    }
    CWindowList again(m_pMain);
    Open(again);
    EXPECT_EQ(again.geometry(), left);
    EXPECT_EQ(again.GetList()->count(), 5);
}

} // namespace
