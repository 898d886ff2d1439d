/*
 * Keeps the tab strip, the breadcrumb and the panel's folder in step. The document's map, fetched
 * through getTabs at each use, holds the tabs; m_strip is the bar's ordered view of them, and
 * ShowStrip copies it into the QTabBar. Switching or closing tabs can yield a path, which goes to
 * the breadcrumb and then to openPath; without a path the folder stays. An edge drag runs through
 * the event filter from press to release and leaves its height in m_heightKeeper, where CalcHeight
 * takes it up.
 */
#include "filemanager/panel/TopNavigationWnd.h"

#include "base/LogManager.h"
#include "filemanager/panes/ui/CrumbBarWnd.h"
#include "filemanager/panes/ui/PaneText.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

CTopNavigationWnd::CTopNavigationWnd(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("VrkNavigationBar"));
    m_pTabBar = new QTabBar(this);
    m_pTabBar->setObjectName(QStringLiteral("VrkFolderTabs"));
    // A drag moves the tab in the strip only; the document keeps its order.
    m_pTabBar->setMovable(true);
    m_pTabBar->setExpanding(false);
    // Clicking a tab leaves the keyboard focus where it was.
    m_pTabBar->setFocusPolicy(Qt::NoFocus);
    m_pTabBar->installEventFilter(this);
    // Qt has already moved the tab when this signal comes. m_strip must take the same order, since
    // ShowStrip and currentChanged match tabs by index.
    connect(m_pTabBar, &QTabBar::tabMoved, this,
            [this](int from, int to) { MoveFolderTab(m_strip, from, to); });
    connect(m_pTabBar, &QTabBar::currentChanged, this, [this](int index) {
        // ShowStrip's own adding, removing and selecting also raise this signal; without the flag
        // a redraw would open folders.
        if (m_bShowing)
            return;
        m_strip.selected = index;
        if (std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr)
        {
            const std::optional<WString> path = foldertabs::ActivateSelected(m_strip, *tabs);
            if (path)
                SetCrumbPath(*path);
            Open(path);
        }
    });

    m_pCrumbBar = new CQBCrumbBar(this);
    // The bar's edge lies on its children: their presses near it are the
    // bar's (the strip's already pass through the filter above).
    m_pCrumbBar->installEventFilter(this);
    // The bar filters its own events too, so presses, moves, Esc and focus loss on it take the
    // same path as those on its children.
    installEventFilter(this);
    CrumbBarModel& model = m_pCrumbBar->Model();
    model.separator = u"/";
    model.separatorMode = 2;
    model.flags = crumbs::NavigationBarFlags;
    model.margin = 4;
    model.gap = 0;
    model.markerText = u"../";
    m_pCrumbBar->SetGradient(QColor(200, 200, 200), QColor(100, 100, 100));
    m_pCrumbBar->onNotify = [this](const CrumbClick& click) {
        // A typed path is first stored in the current tab and then opened. A crumb click only
        // opens its path; a negative crumb index or a left double click opens nothing.
        if (click.code == crumbs::CodePathTyped)
        {
            SetCurrentTabPath(click.path);
            Open(click.path);
        }
        else if (click.crumb >= 0 && click.code != crumbs::CodeLeftDoubleClick)
            Open(click.path);
    };
}

void CTopNavigationWnd::Open(const std::optional<WString>& path)
{
    if (path && openPath)
        openPath(*path);
}

// Reuses the tabs already there. With five shown and three in m_strip, the last two are removed
// and three relabelled; with one shown and three in m_strip, the first is relabelled and two are
// added.
void CTopNavigationWnd::ShowStrip()
{
    m_bShowing = true;
    while (m_pTabBar->count() > m_strip.Count())
        m_pTabBar->removeTab(m_pTabBar->count() - 1);
    for (int i = 0; i < m_strip.Count(); ++i)
    {
        const QString text = PaneOneLine(PaneQString(m_strip.items[size_t(i)].text));
        if (i < m_pTabBar->count())
            m_pTabBar->setTabText(i, text);
        else
            m_pTabBar->addTab(text);
    }
    if (m_strip.selected >= 0)
        m_pTabBar->setCurrentIndex(m_strip.selected);
    // Cleared only after setCurrentIndex, which can raise currentChanged as well.
    m_bShowing = false;
}

// Without a document m_strip stays as it is and is simply drawn again.
void CTopNavigationWnd::RebuildTabs(int key)
{
    if (std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr)
        foldertabs::Rebuild(m_strip, *tabs, key);
    ShowStrip();
}

void CTopNavigationWnd::SetCrumbPath(const WString& path)
{
    m_pCrumbBar->SetPath(PaneQString(path));
}

void CTopNavigationWnd::SetCurrentTabPath(const WString& path)
{
    std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr;
    if (!tabs)
        return;
    foldertabs::SetCurrentPath(m_strip, *tabs, path);
    ShowStrip();
}

// A single tab adds nothing. With a breadcrumb of 24 and tabs 22 high, two tabs give 24 + 22 + 4 =
// 50, while one tab gives 24; the result is held within 1 to 300.
int CTopNavigationWnd::NaturalHeight() const
{
    int h = m_pCrumbBar->GetBarHeight();
    if (m_pTabBar->count() > 1)
        h += m_pTabBar->tabRect(0).height() + 4;
    return std::clamp(h, kMinHeight, kMaxHeight);
}

int CTopNavigationWnd::CalcHeight()
{
    // A height the user dragged stays until what the bar shows changes.
    m_nHeight = m_heightKeeper.Height(NaturalHeight());
    return m_nHeight;
}

// barPos decides which edge was hit. The drag itself is measured in screen coordinates, because
// the bar's own coordinates shift as it is laid out again under the mouse. False leaves the press
// to the widget.
bool CTopNavigationWnd::StartEdgeDrag(const QPoint& barPos, const QPoint& globalPos)
{
    const navbar::DragEdge edge = navbar::EdgeAt(barPos.x(), barPos.y());
    if (edge == navbar::DragEdge::None)
        return false;
    m_edge = edge;
    m_pressPoint = globalPos;
    m_nPressHeight = height();
    // What the bar would be without a drag: the drag is kept against it.
    m_nPressNatural = NaturalHeight();
    QWidget* focused = QApplication::focusWidget();
    // Stays null when nothing or the bar itself had the focus; EndEdgeDrag then turns to the
    // top-level window.
    m_pFocusBefore = focused && focused != this ? focused : nullptr;
    // Key events go to the focused widget, so the bar needs the focus for Esc to end the drag.
    setFocus(Qt::MouseFocusReason);
    setCursor(edge == navbar::DragEdge::Top ? Qt::SizeVerCursor : Qt::SizeHorCursor);
    update();
    return true;
}

// Works from the height and point saved at the press, not from the previous move, so errors don't
// add up over many moves. The new height is only recorded here; relayoutPanel has the panel apply
// it.
void CTopNavigationWnd::TrackEdgeDrag(const QPoint& globalPos)
{
    const int h = navbar::DraggedHeight(m_nPressHeight, m_edge, m_pressPoint.x(), m_pressPoint.y(),
                                        globalPos.x(), globalPos.y());
    m_heightKeeper.Dragged(m_nPressNatural, h);
    if (relayoutPanel)
        relayoutPanel();
}

// Ends the drag for a release, Esc or lost focus alike. The last dragged height stays; Esc does
// not bring the old one back.
void CTopNavigationWnd::EndEdgeDrag()
{
    if (m_edge == navbar::DragEdge::None)
        return;
    // Cleared before the focus moves: setFocus sends FocusOut to the bar at once, and that handler
    // would otherwise end the same drag again.
    m_edge = navbar::DragEdge::None;
    unsetCursor();
    // The focus goes back where it was; without that window, to the main
    // window.
    if (m_pFocusBefore)
        m_pFocusBefore->setFocus(Qt::OtherFocusReason);
    else if (QWidget* top = window())
    {
        top->activateWindow();
        top->setFocus(Qt::OtherFocusReason);
    }
    m_pFocusBefore = nullptr;
}

// True swallows the event, so during a drag the tabs and crumbs don't react to the mouse as well.
bool CTopNavigationWnd::FilterEdgeDrag(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != this && widget != m_pCrumbBar && widget != m_pTabBar))
        return false;
    switch (event->type())
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::LeftButton)
            return false;
        // A second left press during a drag is swallowed, so the saved start point and height stay
        // those of the first.
        if (IsTrackingEdge())
            return true;
        const QPoint barPos = widget->mapTo(this, press->position().toPoint());
        return StartEdgeDrag(barPos, press->globalPosition().toPoint());
    }
    case QEvent::MouseMove:
        if (!IsTrackingEdge())
            return false;
        TrackEdgeDrag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    case QEvent::MouseButtonRelease:
        // Another button's release during a drag is swallowed without ending it; with no drag
        // running the release passes through.
        if (!IsTrackingEdge() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return IsTrackingEdge();
        EndEdgeDrag();
        return true;
    case QEvent::KeyPress:
        if (IsTrackingEdge() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        {
            EndEdgeDrag();
            return true;
        }
        return false;
    // The drag goes on while a mouse button is still down. The event is never swallowed, so the
    // widget still handles its loss of focus.
    case QEvent::FocusOut:
        // Another window took the focus (a dialog): no release will come.
        if (widget == this && IsTrackingEdge() && !QApplication::mouseButtons())
            EndEdgeDrag();
        return false;
    default:
        return false;
    }
}

// The breadcrumb keeps its full height at the bottom and the strip gets the rest. With a
// breadcrumb of 24, a bar of 50 leaves 26 for the strip; a bar of 20 hides the strip and puts the
// breadcrumb at -4, cutting off its top.
void CTopNavigationWnd::resizeEvent(QResizeEvent*)
{
    const int b = m_pCrumbBar->GetBarHeight();
    m_pTabBar->setVisible(height() - b > 0);
    m_pTabBar->setGeometry(0, 0, width(), std::max(0, height() - b));
    m_pCrumbBar->setGeometry(0, height() - b, width(), b);
}

void CTopNavigationWnd::NewTab()
{
    std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr;
    if (!tabs)
        return;
    foldertabs::NewTab(m_strip, *tabs);
    ShowStrip();
    // A second tab makes the strip count in NaturalHeight, so the panel has to be laid out again.
    if (relayoutPanel)
        relayoutPanel();
}

void CTopNavigationWnd::RenameTab()
{
    std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr;
    const FolderTabItem* item = m_strip.Selected();
    if (!tabs || !item)
        return;
    WString title = item->text;
    // operator[] would add an empty tab for an unknown key, so the keys in m_strip must be those
    // of the document's map.
    bool permanent = (*tabs)[item->key].m_nPermanentName != 0;
    const bool ok = askTabName ? askTabName(title, permanent)
                               : RunRenameTabDialog(this, title, permanent);
    // Cancelling returns before Rename, so neither the map nor the strip has changed.
    if (!ok)
        return;
    foldertabs::Rename(m_strip, *tabs, title, permanent);
    ShowStrip();
}

void CTopNavigationWnd::CloseCurrentTab()
{
    if (std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr)
        AfterClose(foldertabs::CloseCurrent(m_strip, *tabs));
}

void CTopNavigationWnd::CloseAllTabs()
{
    if (std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr)
        AfterClose(foldertabs::CloseAll(m_strip, *tabs));
}

// Takes the path to show after closing, if there is one. The strip and the layout are refreshed
// even without it, since fewer tabs can change the bar's height.
void CTopNavigationWnd::AfterClose(const std::optional<WString>& path)
{
    ShowStrip();
    if (path)
        SetCrumbPath(*path);
    Open(path);
    if (relayoutPanel)
        relayoutPanel();
}

void CTopNavigationWnd::NextTab()
{
    std::map<int, FolderTab>* tabs = getTabs ? getTabs() : nullptr;
    if (!tabs)
        return;
    const std::optional<WString> path = foldertabs::Next(m_strip, *tabs);
    // Selecting the new tab happens under ShowStrip's flag, so currentChanged stays quiet and the
    // folder is opened once, by the call below.
    ShowStrip();
    if (path)
        SetCrumbPath(*path);
    Open(path);
}

namespace
{
// The "Folder Tabs" popup: item 17 (separators counted) of the main menu's
// third popup, "View".
constexpr size_t kViewPopup = 2;
// Both indexes count from zero, so 17 is the eighteenth entry and the size checks below need at
// least 18 items.
constexpr size_t kFolderTabsItem = 17;
}  // namespace

QMenu* CTopNavigationWnd::ShowTabsMenu(const QPoint& globalPos)
{
    // The shared pointer must live until FillMenu is done, because popup points into this tree.
    const std::shared_ptr<const MenuTree> mainMenu = FindMenuResource(IDR_MAINFRAME);
    const MenuItem* popup = nullptr;
    if (mainMenu && mainMenu->size() > kViewPopup &&
        (*mainMenu)[kViewPopup].items.size() > kFolderTabsItem &&
        (*mainMenu)[kViewPopup].items[kFolderTabsItem].kind == MenuItem::Popup)
        popup = &(*mainMenu)[kViewPopup].items[kFolderTabsItem];
    if (!popup)
    {
        ReportAssertion(u"pMenu", u"TopNavigationWnd", __LINE__);
        return nullptr;
    }
    if (m_pTabsMenu)
        m_pTabsMenu->close();
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("VrkFolderTabsMenu"));
    // popup() returns while the menu is still open, so the menu deletes itself on closing and
    // m_pTabsMenu, a QPointer, becomes null. Callers should not keep the returned pointer beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The bar may go while the menu is open; a late choice then does nothing.
    QPointer<CTopNavigationWnd> self(this);
    FillMenu(menu, popup->items,
             [this, self](UINT nID, const WString& text, QMenu* pMenu)
             {
                 auto* action = new QAction(PaneQString(GetMenuItemLabel(text)), pMenu);
                 SetActionCommandId(action, nID);
                 // Each item's state is set once, while the menu is built; every showing builds a
                 // new menu and so asks again.
                 if (updateCommand)
                 {
                     CActionCmdUI cmdUI(action);
                     cmdUI.m_nID = nID;
                     updateCommand(cmdUI);
                 }
                 QObject::connect(action, &QAction::triggered, pMenu,
                                  [this, self, nID]
                                  {
                                      if (self && runCommand)
                                          runCommand(nID);
                                  });
                 return action;
             });
    m_pTabsMenu = menu;
    menu->popup(globalPos);
    return menu;
}

void CTopNavigationWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        ShowTabsMenu(event->globalPosition().toPoint());
}

// The drag is offered each event first. A right press is not the drag's, so it passes on to the
// menu code below or, on the bar itself, to mousePressEvent.
bool CTopNavigationWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (FilterEdgeDrag(watched, event))
        return true;
    // The strip's right press is the bar's: the same menu at the same point.
    if (watched == m_pTabBar && event->type() == QEvent::MouseButtonPress)
    {
        auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() == Qt::RightButton)
        {
            ShowTabsMenu(press->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// title and permanent supply the starting values and are written only on OK; Cancel leaves both
// untouched. exec() blocks the caller but keeps handling events until the dialog closes.
bool RunRenameTabDialog(QWidget* parent, WString& title, bool& permanent)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CRenameTabDlg"));
    dialog.setWindowTitle(QStringLiteral("Rename Tab"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Tab name:"), &dialog));
    auto* edit = new QLineEdit(PaneQString(title), &dialog);
    edit->selectAll();
    layout->addWidget(edit);
    auto* check = new QCheckBox(QStringLiteral("Permanent name"), &dialog);
    check->setChecked(permanent);
    layout->addWidget(check);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Read before returning, because the edit and the check box are children of the local dialog
    // and go with it.
    title = PaneWString(PaneOneLine(edit->text()));
    permanent = check->isChecked();
    return true;
}
