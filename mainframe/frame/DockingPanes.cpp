/*
 * Gives a main window dock widgets that can also be auto-hidden behind buttons at its edges. A
 * pane's content widget moves between its own QDockWidget and one shared slide-out panel, and
 * m_pSlidOut names the pane whose content is in that panel. SlideOut moves content into the panel
 * and Collapse takes it back; a focus change or mouse press elsewhere in the window also ends in
 * Collapse. m_bAutoHide decides which of the two ways a pane is shown, so code that changes the
 * mode has to keep flag, side button and the content's parent in step. SaveState and LoadState
 * carry the same fields as text.
 */
#include "mainframe/frame/DockingPanes.h"

#include "base/Strings.h"
#include "platform/Utf8.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/Wnd.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QFrame>
#include <QGridLayout>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <charconv>

namespace
{
// Used when a pane has no slide size of its own. The width is a lower bound, since a wider size
// hint of the content wins; the height is taken as it is.
constexpr int kDefaultSlideWidth = 260;
constexpr int kDefaultSlideHeight = 200;
constexpr int kIconSize = 16;

// Index into m_pSideBars. The order must match the sides array in the manager's constructor; any
// value other than right, top or bottom falls to 0, the left bar.
int SideIndex(Qt::DockWidgetArea side)
{
    switch (side)
    {
    case Qt::RightDockWidgetArea:
        return 1;
    case Qt::TopDockWidgetArea:
        return 2;
    case Qt::BottomDockWidgetArea:
        return 3;
    default:
        return 0;
    }
}

bool IsVertical(Qt::DockWidgetArea side)
{
    return side == Qt::LeftDockWidgetArea || side == Qt::RightDockWidgetArea;
}

// A toggle button of an auto-hidden pane: icon and title, written along the
// bar (turned a quarter for the bars at the left and right edges).
class CSideButton : public QAbstractButton
{
public:
    CSideButton(const QIcon& icon, const QString& title, bool bVertical, QWidget* pParent)
        : QAbstractButton(pParent), m_bVertical(bVertical)
    {
        setIcon(icon);
        setText(title);
        setToolTip(title);
        // A click must not move the focus here: OnFocusChanged would then fold the pane before the
        // click arrives, and the click would slide it out again.
        setFocusPolicy(Qt::NoFocus);
        // Makes Qt repaint on enter and leave, which paintEvent needs because its background
        // depends on underMouse().
        setAttribute(Qt::WA_Hover);
    }

    QSize sizeHint() const override
    {
        // The length covers what paintEvent draws: a title 50 pixels wide gives 16 + 6 + 50 + 10 =
        // 82, and the text starts at 25 when there is an icon, which leaves 57 for it.
        const int along = kIconSize + 6 + fontMetrics().horizontalAdvance(text()) + 10;
        const int across = std::max(kIconSize, fontMetrics().height()) + 8;
        return m_bVertical ? QSize(across, along) : QSize(along, across);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor back = palette().color(underMouse() ? QPalette::Midlight : QPalette::Button);
        painter.fillRect(rect(), back);
        painter.setPen(palette().color(QPalette::Mid));
        // A one pixel outline is drawn one pixel past the rectangle's right and bottom, so the
        // rectangle is shrunk to keep those two edges inside the button.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (m_bVertical)
        {
            // After the shift and the quarter turn, a point (x, y) lands at (width - y, x). The
            // code below can thus draw one horizontal line for both kinds of bar, and on vertical
            // bars the title reads from top to bottom.
            painter.translate(width(), 0);
            painter.rotate(90);
        }
        const int length = m_bVertical ? height() : width();
        const int thickness = m_bVertical ? width() : height();
        const QRect line(0, 0, length, thickness);
        const QPixmap pixmap = icon().pixmap(kIconSize, kIconSize);
        int x = 5;
        if (!pixmap.isNull())
        {
            painter.drawPixmap(x, (thickness - kIconSize) / 2, pixmap);
            x += kIconSize + 4;
        }
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(line.adjusted(x, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    bool m_bVertical;
};

QWidget* MakeSideBar(Qt::DockWidgetArea side, QWidget* pParent)
{
    auto* bar = new QWidget(pParent);
    bar->setObjectName(QStringLiteral("AutoHideBar%1").arg(int(side)));
    auto* layout =
        new QBoxLayout(IsVertical(side) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, bar);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(2);
    // The stretch stays the last item and pushes the buttons to the start of the bar;
    // AddSideButton inserts in front of it.
    layout->addStretch(1);
    bar->hide();
    return bar;
}
} // namespace

// Auto-hidden content rests in a hidden dock widget, so its own isVisible() turns true only when
// it is slid out. Both cases also give false while the main window itself is hidden.
bool CDockingPane::IsVisible() const
{
    if (m_bAutoHide)
        return m_pContent && m_pContent->isVisible();
    return m_pDock && m_pDock->isVisible();
}

bool CDockingPane::IsFloating() const
{
    return m_pDock && m_pDock->isFloating();
}

CDockingPaneManager::CDockingPaneManager(QMainWindow* pWindow, QWidget* pMiddle)
    : QObject(pWindow), m_pWindow(pWindow), m_pMiddle(pMiddle)
{
    // The side bars sit around the middle widget, inside the window's
    // central area, so the docked panes stay between them and the bars.
    m_pCentral = new QWidget(pWindow);
    m_pCentral->setObjectName(QStringLiteral("PaneSideBars"));
    auto* grid = new QGridLayout(m_pCentral);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // setCentralWidget deletes the central widget it replaces. Taking the old one out first keeps
    // pMiddle alive when it was that widget.
    pWindow->takeCentralWidget();
    // Between each bar and the middle an empty row or column: the room a
    // pane slid out from that side takes, so that it covers nothing of
    // what the middle shows (a file panel beside it keeps its columns).
    grid->addWidget(pMiddle, 2, 2);
    const Qt::DockWidgetArea sides[4] = {Qt::LeftDockWidgetArea, Qt::RightDockWidgetArea,
                                         Qt::TopDockWidgetArea, Qt::BottomDockWidgetArea};
    // The grid is five by five with the middle at (2, 2). Bars lie in the outer rows and columns
    // and span cells 1 to 3, the corners stay empty, and rows and columns 1 and 3 are the gaps
    // that ReserveRoom widens. The four arrays are read in parallel with sides.
    const int rows[4] = {1, 1, 0, 4};
    const int columns[4] = {0, 4, 1, 1};
    const int rowSpans[4] = {3, 3, 1, 1};
    const int columnSpans[4] = {1, 1, 3, 3};
    for (int i = 0; i < 4; ++i)
    {
        m_pSideBars[i] = MakeSideBar(sides[i], m_pCentral);
        grid->addWidget(m_pSideBars[i], rows[i], columns[i], rowSpans[i], columnSpans[i]);
    }
    m_pGrid = grid;
    pWindow->setCentralWidget(m_pCentral);

    // The panel is a child of the central widget but not in its grid, so no layout moves it;
    // PlaceSlideOut sets its geometry by hand over the reserved gap.
    m_pSlidePanel = new QFrame(m_pCentral);
    m_pSlidePanel->setObjectName(QStringLiteral("AutoHideSlideOut"));
    m_pSlidePanel->setFrameShape(QFrame::Panel);
    m_pSlidePanel->setFrameShadow(QFrame::Raised);
    m_pSlidePanel->setAutoFillBackground(true);
    auto* panelLayout = new QVBoxLayout(m_pSlidePanel);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    m_pSlidePanel->hide();

    m_pCentral->installEventFilter(this);
    // Watching the whole application catches presses on widgets that take no focus, for which
    // focusChanged would not fire.
    qApp->installEventFilter(this);
    QObject::connect(qApp, &QApplication::focusChanged, this,
                     [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

CDockingPaneManager::~CDockingPaneManager()
{
    qApp->removeEventFilter(this);
}

// The manager owns the pane through m_panes. The returned pointer and the one captured by the
// lambdas stay valid as the vector grows, because only the unique_ptrs move. The id is not checked
// for duplicates, and FindPane answers the first match.
CDockingPane* CDockingPaneManager::CreatePane(UINT nID, const QString& title,
                                              Qt::DockWidgetArea side, const QIcon& icon)
{
    auto pane = std::make_unique<CDockingPane>();
    CDockingPane* p = pane.get();
    p->m_nID = nID;
    p->m_side = side;
    auto* dock = new QDockWidget(title, m_pWindow);
    dock->setObjectName(QString::number(nID));
    dock->setWindowIcon(icon);
    dock->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("PaneContent%1").arg(nID));
    // Lets the empty holder take the focus, which SlideOut relies on when there is no view or the
    // view refuses it.
    content->setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    dock->setWidget(content);
    p->m_pDock = dock;
    p->m_pContent = content;
    m_pWindow->addDockWidget(side, dock);

    // Runs at each show of the dock widget, so the m_onFirstShow handler can be called again for a
    // pane it has already filled. Auto-hidden panes are left out because SlideOut announces them
    // itself.
    QObject::connect(dock, &QDockWidget::visibilityChanged, this,
                     [this, p](bool visible)
                     {
                         if (visible && !p->m_bAutoHide)
                             NotifyShown(p);
                     });
    // A floating pane reports no area; skipping that keeps the last real side for the next time
    // the pane is docked or auto-hidden.
    QObject::connect(dock, &QDockWidget::dockLocationChanged, this,
                     [p](Qt::DockWidgetArea area)
                     {
                         if (area != Qt::NoDockWidgetArea)
                             p->m_side = area;
                     });
    QObject::connect(dock, &QWidget::customContextMenuRequested, this,
                     [this, p, dock](const QPoint& pos)
                     {
                         if (m_onContextMenu)
                             m_onContextMenu(p, dock->mapToGlobal(pos));
                     });
    m_panes.push_back(std::move(pane));
    return p;
}

CDockingPane* CDockingPaneManager::FindPane(UINT nID) const
{
    for (const auto& pane : m_panes)
        if (pane->m_nID == nID)
            return pane.get();
    return nullptr;
}

QWidget* CDockingPaneManager::GetSideBar(Qt::DockWidgetArea side) const
{
    return m_pSideBars[SideIndex(side)];
}

QWidget* CDockingPaneManager::GetSlideOutPanel() const
{
    return m_pSlidePanel;
}

void CDockingPaneManager::AddSideButton(CDockingPane* pPane)
{
    // Removing an old button first means a second call leaves one button, and lets it change bars
    // when m_side has changed.
    RemoveSideButton(pPane);
    QWidget* bar = GetSideBar(pPane->m_side);
    auto* button = new CSideButton(pPane->m_pDock->windowIcon(), pPane->m_pDock->windowTitle(),
                                   IsVertical(pPane->m_side), bar);
    button->setObjectName(QStringLiteral("AutoHide%1").arg(pPane->m_nID));
    button->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* layout = static_cast<QBoxLayout*>(bar->layout());
    // Before the trailing stretch, so buttons keep the order in which they were added.
    layout->insertWidget(layout->count() - 1, button);
    // eventFilter ignores the press on this button, so the pane is still out when clicked arrives
    // and the test below can fold it.
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, pPane]
                     {
                         if (m_pSlidOut == pPane)
                             Collapse(true);
                         else
                             SlideOut(pPane);
                     });
    QObject::connect(button, &QWidget::customContextMenuRequested, this,
                     [this, pPane, button](const QPoint& pos)
                     {
                         if (m_onContextMenu)
                             m_onContextMenu(pPane, button->mapToGlobal(pos));
                     });
    // Has to be set before UpdateSideBars, which finds the bars in use through this pointer.
    pPane->m_pSideButton = button;
    UpdateSideBars();
}

// Also fine without a button. The deletion is deferred because the call may come from a signal of
// that same button, such as its context menu; clearing the parent takes it out of the bar and its
// layout at once.
void CDockingPaneManager::RemoveSideButton(CDockingPane* pPane)
{
    if (pPane->m_pSideButton)
    {
        pPane->m_pSideButton->hide();
        pPane->m_pSideButton->deleteLater();
        pPane->m_pSideButton->setParent(nullptr);
    }
    pPane->m_pSideButton = nullptr;
    UpdateSideBars();
}

void CDockingPaneManager::UpdateSideBars()
{
    // A bar shows exactly while some pane's button is its child, so an edge without auto-hidden
    // panes takes no room.
    for (QWidget* bar : m_pSideBars)
    {
        bool any = false;
        for (const auto& pane : m_panes)
            any = any || (pane->m_pSideButton && pane->m_pSideButton->parentWidget() == bar);
        bar->setVisible(any);
    }
}

void CDockingPaneManager::SetAutoHide(CDockingPane* pPane, bool bAutoHide)
{
    if (!pPane || pPane->m_bAutoHide == bAutoHide)
        return;
    // Collapse hands the content back to the dock widget before the mode changes.
    if (m_pSlidOut == pPane)
        Collapse();
    // Set before the dock widget is touched, because the visibilityChanged handler reads it:
    // pinning then announces the pane on show, while docking a floating pane on its way to
    // auto-hide does not.
    pPane->m_bAutoHide = bAutoHide;
    QDockWidget* dock = pPane->m_pDock;
    if (bAutoHide)
    {
        if (dock->isFloating())
            dock->setFloating(false);
        const Qt::DockWidgetArea area = m_pWindow->dockWidgetArea(dock);
        if (area != Qt::NoDockWidgetArea)
            pPane->m_side = area;
        dock->hide();
        AddSideButton(pPane);
        return;
    }
    RemoveSideButton(pPane);
    if (dock->widget() != pPane->m_pContent)
        dock->setWidget(pPane->m_pContent);
    // Only for a change of side: adding the dock widget again would cost it its place among its
    // neighbours.
    if (m_pWindow->dockWidgetArea(dock) != pPane->m_side)
        m_pWindow->addDockWidget(pPane->m_side, dock);
    // A pane being docked can't keep the option that forbids it; options 0x21 become 0x01.
    pPane->m_nOptions &= ~CDockingPane::kNoDocking;
    dock->show();
    dock->raise();
}

void CDockingPaneManager::FloatPane(CDockingPane* pPane)
{
    if (!pPane)
        return;
    if (pPane->m_bAutoHide)
        SetAutoHide(pPane, false);
    pPane->m_pDock->setFloating(true);
    pPane->m_pDock->show();
}

void CDockingPaneManager::ClosePane(CDockingPane* pPane)
{
    if (!pPane)
        return;
    if (m_pSlidOut == pPane)
        Collapse();
    // Undone by hand and not through SetAutoHide, which would show the dock widget. The pane and
    // its view live on, only hidden.
    if (pPane->m_bAutoHide)
    {
        // A hidden pane has no side button; showing it again docks it.
        pPane->m_bAutoHide = false;
        RemoveSideButton(pPane);
        if (pPane->m_pDock->widget() != pPane->m_pContent)
            pPane->m_pDock->setWidget(pPane->m_pContent);
    }
    pPane->m_pDock->hide();
}

void CDockingPaneManager::ShowPane(CDockingPane* pPane)
{
    if (!pPane)
        return;
    if (pPane->m_bAutoHide)
    {
        SlideOut(pPane);
        return;
    }
    pPane->m_pDock->show();
    pPane->m_pDock->raise();
}

void CDockingPaneManager::SlideOut(CDockingPane* pPane)
{
    if (!pPane || !pPane->m_bAutoHide)
        return;
    // The panel holds one pane at a time. Folding the other one first also moves the focus out of
    // it, so the focus read next is not one inside that pane.
    if (m_pSlidOut && m_pSlidOut != pPane)
        Collapse();
    // Only a focus outside the panel is remembered, so calling this again for a pane already out
    // keeps the earlier place.
    if (QWidget* focus = QApplication::focusWidget(); focus && !IsInsideSlideOut(focus))
        m_pFocusBefore = focus;
    m_pSlidOut = pPane;
    QWidget* content = pPane->m_pContent;
    if (pPane->m_pDock->widget() == content)
        pPane->m_pDock->setWidget(nullptr);
    // Adding to the panel's layout makes the panel the content's parent.
    m_pSlidePanel->layout()->addWidget(content);
    content->show();
    PlaceSlideOut();
    m_pSlidePanel->show();
    m_pSlidePanel->raise();
    // While this is set OnFocusChanged does nothing. Otherwise a focus change during the callback
    // could fold the pane while this method is still working on it.
    m_bMakingView = true;
    NotifyShown(pPane);
    m_bMakingView = false;
    // A view made just now may want more room than the empty pane did.
    PlaceSlideOut();
    // The view inside takes the focus when it accepts it, else the holder.
    QWidget* target = content;
    // GetView is null once the view's widget is gone, so m_pViewWidget can be used after this
    // test.
    if (pPane->GetView() && pPane->m_pViewWidget->focusPolicy() != Qt::NoFocus)
        target = pPane->m_pViewWidget;
    target->setFocus(Qt::OtherFocusReason);
}

void CDockingPaneManager::Collapse(bool byOwnButton)
{
    CDockingPane* pane = m_pSlidOut;
    if (!pane)
        return;
    // Cleared first: the setFocus below triggers OnFocusChanged, which would call Collapse again
    // if a pane still counted as out.
    m_pSlidOut = nullptr;
    if (QWidget* content = pane->m_pContent)
    {
        QWidget* focus = QApplication::focusWidget();
        // isAncestorOf is false for the widget itself, hence the extra comparison. If the focus
        // has already gone elsewhere, it stays there.
        const bool hadFocus = focus && (focus == content || content->isAncestorOf(focus));
        // The focus goes back to where the user worked before, and before
        // the content hides: a hidden focus moves on along the chain, into
        // a window behind the tabs, which the window area then brings to
        // the front.
        if (hadFocus)
        {
            auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(m_pWindow));
            // Read before the focus moves, so that the view active until now can be made active
            // again below.
            CView* paneView = frame ? frame->GetActiveView() : nullptr;
            QWidget* back = byOwnButton ? m_pFocusBefore.data() : nullptr;
            // The remembered widget may have been destroyed, hidden, or moved to another window or
            // into the panel since; then the middle gets the focus.
            if (!back || !back->isVisible() || back->window() != m_pWindow || IsInsideSlideOut(back))
            {
                // Else the window in front, not the area that holds it.
                back = m_pMiddle;
                if (auto* area = qobject_cast<QMdiArea*>(m_pMiddle); area && area->currentSubWindow())
                    back = area->currentSubWindow();
            }
            back->setFocus(Qt::OtherFocusReason);
            // Only a view inside the folding content is made active again; one that belongs
            // elsewhere is left alone.
            if (!byOwnButton && frame && paneView && paneView->GetWidget() &&
                content->isAncestorOf(paneView->GetWidget()))
                frame->SetActiveView(paneView, false);
        }
        content->hide();
        // The content goes back into its (hidden) dock widget.
        pane->m_pDock->setWidget(content);
    }
    m_pSlidePanel->hide();
    // Sets all four gaps to zero, so the middle gets its room back.
    ReserveRoom(Qt::NoDockWidgetArea, 0);
}

QRect CDockingPaneManager::ReserveRoom(Qt::DockWidgetArea side, int size)
{
    // The middle's place with no room taken from it.
    QRect area = m_pMiddle->geometry();
    // Must run before the minimums change, as it undoes the current ones: a middle at x 260, 740
    // wide, with 260 reserved at the left gives back x 0 and width 1000.
    area.adjust(-m_pGrid->columnMinimumWidth(1), -m_pGrid->rowMinimumHeight(1),
                m_pGrid->columnMinimumWidth(3), m_pGrid->rowMinimumHeight(3));
    // The sides not named go to 0, so at most one gap is open at a time.
    m_pGrid->setColumnMinimumWidth(1, side == Qt::LeftDockWidgetArea ? size : 0);
    m_pGrid->setColumnMinimumWidth(3, side == Qt::RightDockWidgetArea ? size : 0);
    m_pGrid->setRowMinimumHeight(1, side == Qt::TopDockWidgetArea ? size : 0);
    m_pGrid->setRowMinimumHeight(3, side == Qt::BottomDockWidgetArea ? size : 0);
    // Lays out at once, so that the middle's geometry agrees with the new minimums when the next
    // call reads both.
    m_pGrid->activate();
    return area;
}

// Can be called repeatedly: it starts from the middle's full place, not from what an earlier call
// left. Does nothing when no pane is out.
void CDockingPaneManager::PlaceSlideOut()
{
    if (!m_pSlidOut)
        return;
    QRect middle = m_pMiddle->geometry();
    middle.adjust(-m_pGrid->columnMinimumWidth(1), -m_pGrid->rowMinimumHeight(1),
                  m_pGrid->columnMinimumWidth(3), m_pGrid->rowMinimumHeight(3));
    const Qt::DockWidgetArea side = m_pSlidOut->m_side;
    QSize size = m_pSlidOut->m_slideSize;
    if (IsVertical(side))
    {
        // Unless the user gave the pane a width, it opens wide enough for
        // its view.
        const int width =
            size.width() > 0
                ? size.width()
                : std::max(kDefaultSlideWidth, m_pSlidOut->m_pContent->sizeHint().width());
        // At most four fifths of the full width, but that limit never drops under 60. With 260
        // wanted, a middle of 1000 gives 260, one of 300 gives 240, and one of 50 gives 60.
        const int w = std::min(width, std::max(60, middle.width() * 4 / 5));
        middle = ReserveRoom(side, w);
        // QRect::right() is left + width - 1, hence the + 1: with left 0, width 1000 and w 260 the
        // panel starts at 740 and fills exactly the reserved column.
        const int x = side == Qt::LeftDockWidgetArea ? middle.left() : middle.right() + 1 - w;
        m_pSlidePanel->setGeometry(x, middle.top(), w, middle.height());
    }
    else
    {
        const int height = size.height() > 0 ? size.height() : kDefaultSlideHeight;
        const int h = std::min(height, std::max(60, middle.height() * 4 / 5));
        middle = ReserveRoom(side, h);
        const int y = side == Qt::TopDockWidgetArea ? middle.top() : middle.bottom() + 1 - h;
        m_pSlidePanel->setGeometry(middle.left(), y, middle.width(), h);
    }
}

// Calls the handler every time; m_bShownOnce is recorded here but not tested.
void CDockingPaneManager::NotifyShown(CDockingPane* pPane)
{
    pPane->m_bShownOnce = true;
    if (m_onFirstShow)
        m_onFirstShow(pPane);
}

// Counts the panel itself as inside, and also a dialog or popup whose chain of parents leads into
// it. Null gives false.
bool CDockingPaneManager::IsInsideSlideOut(const QWidget* pWidget) const
{
    for (const QWidget* w = pWidget; w; w = w->parentWidget())
        if (w == m_pSlidePanel)
            return true;
    return false;
}

void CDockingPaneManager::OnFocusChanged(QWidget* pNow)
{
    // pNow is null when no widget of the application has the focus any more, which must not fold
    // the pane.
    if (!m_pSlidOut || !pNow || IsInsideSlideOut(pNow) || m_bMakingView)
        return;
    // A menu or another program's window taking the focus leaves the pane
    // out; only a widget of this window collapses it.
    if (pNow->window() != m_pWindow)
        return;
    Collapse();
}

bool CDockingPaneManager::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // Placed once the layout has given the middle its new size.
    if (pWatched == m_pCentral && pEvent->type() == QEvent::Resize)
        QMetaObject::invokeMethod(
            this, [this] { PlaceSlideOut(); }, Qt::QueuedConnection);
    // The application filter also sees events sent to objects that are not widgets; the
    // isWidgetType test makes the cast below valid.
    if (m_pSlidOut && pEvent->type() == QEvent::MouseButtonPress && pWatched->isWidgetType())
    {
        auto* widget = static_cast<QWidget*>(pWatched);
        const bool onOwnButton =
            m_pSlidOut->m_pSideButton && (widget == m_pSlidOut->m_pSideButton.data());
        // Menus, dialogs and floating panes are windows of their own, so a press in them leaves
        // the pane out.
        if (widget->window() == m_pWindow && !IsInsideSlideOut(widget) && !onOwnButton)
            Collapse();
    }
    // The base class answers false, so the press still reaches the widget it was meant for.
    return QObject::eventFilter(pWatched, pEvent);
}

// Expects a pane without a view: the widget is added to the layout and nothing is taken out.
void CDockingPaneManager::AttachView(CDockingPane* pPane, CWnd* pView)
{
    if (!pPane || !pView)
        return;
    QWidget* widget = pView->GetWidget();
    pPane->m_pContent->layout()->addWidget(widget);
    // With the proxy, a focus given to the content goes on to the view; without one the content
    // keeps it.
    pPane->m_pContent->setFocusProxy(widget->focusPolicy() != Qt::NoFocus ? widget : nullptr);
    widget->show();
    // The two are set together because GetView trusts m_pView only while the guarded m_pViewWidget
    // is alive.
    pPane->m_pView = pView;
    pPane->m_pViewWidget = widget;
}

void CDockingPaneManager::DestroyPaneContent(CDockingPane* pPane)
{
    if (!pPane)
        return;
    // Taken before the fields are cleared, since GetView needs them. The pane already counts as
    // empty when the window is destroyed, and a view whose widget is gone is skipped.
    CWnd* view = pPane->GetView();
    pPane->m_pView = nullptr;
    pPane->m_pViewWidget = nullptr;
    pPane->m_bShownOnce = false;
    if (pPane->m_pContent)
        pPane->m_pContent->setFocusProxy(nullptr);
    if (view && view->GetSafeHwnd())
        view->DestroyWindow();
}

std::vector<std::pair<WString, WString>> CDockingPaneManager::SaveState() const
{
    std::vector<std::pair<WString, WString>> entries;
    for (const auto& pane : m_panes)
    {
        QSize slide = pane->m_slideSize;
        // A docked pane saves its docked size as slide size, so it later slides out just as large.
        // isHidden() looks at the pane's own state, so a hidden main window does not make its
        // panes count as closed.
        if (pane->m_pDock && !pane->m_bAutoHide && !pane->m_pDock->isHidden() &&
            !pane->m_pDock->isFloating())
            slide = pane->m_pDock->size();
        const bool shown = pane->m_bAutoHide || (pane->m_pDock && !pane->m_pDock->isHidden());
        // A pane docked at the right, 260 by 600 with no options, gives "2,0,1,0,0,260,600". An
        // unset slide size of -1 is written as 0, which PlaceSlideOut treats as no size given.
        const int values[7] = {
            int(pane->m_side),          pane->m_bAutoHide ? 1 : 0, shown ? 1 : 0,
            pane->IsFloating() ? 1 : 0, pane->m_nOptions,          std::max(0, slide.width()),
            std::max(0, slide.height())};
        WString text;
        for (int i = 0; i < 7; ++i)
        {
            if (i)
                text += u',';
            text += AsciiToWide(std::to_string(values[i]));
        }
        entries.emplace_back(u"Pane" + AsciiToWide(std::to_string(pane->m_nID)), text);
    }
    return entries;
}

bool CDockingPaneManager::LoadState(const std::vector<std::pair<WString, WString>>& entries,
                                    bool bApply)
{
    struct State
    {
        CDockingPane* pane;
        int values[7];
    };
    // Entries are gathered here and applied only after the last one has passed, so a bad one
    // leaves the panes untouched. If an id comes twice, the later entry wins.
    std::vector<State> states;
    for (const auto& [key, value] : entries)
    {
        if (key.rfind(u"Pane", 0) != 0)
            continue;
        const std::string id = WideToUtf8(key.substr(4));
        UINT nID = 0;
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), nID);
        // The whole rest of the key must be a number: "Pane" and "Pane12x" are skipped, not
        // treated as errors.
        if (error != std::errc() || end != id.data() + id.size())
            continue;
        CDockingPane* pane = FindPane(nID);
        if (!pane)
            continue; // a pane this program no longer has
        State state{pane, {}};
        const std::string text = WideToUtf8(value);
        const char* p = text.data();
        const char* last = text.data() + text.size();
        for (int i = 0; i < 7; ++i)
        {
            // Takes no blanks or plus signs and fails on a number too large for int. Exactly seven
            // values must come: "2,0,1,0,0,260" fails at the missing comma, and text after the
            // seventh fails below.
            const auto [next, err] = std::from_chars(p, last, state.values[i]);
            if (err != std::errc())
                return false;
            p = next;
            if (i < 6)
            {
                if (p == last || *p != ',')
                    return false;
                ++p;
            }
        }
        if (p != last)
            return false;
        // The value is cast to Qt::DockWidgetArea and handed to addDockWidget later, so only the
        // four single sides pass.
        const int side = state.values[0];
        if (side != Qt::LeftDockWidgetArea && side != Qt::RightDockWidgetArea &&
            side != Qt::TopDockWidgetArea && side != Qt::BottomDockWidgetArea)
            return false;
        for (int i = 1; i < 4; ++i)
            if (state.values[i] != 0 && state.values[i] != 1)
                return false;
        if (state.values[5] < 0 || state.values[6] < 0 || state.values[5] > 100000 ||
            state.values[6] > 100000)
            return false;
        states.push_back(state);
    }
    if (!bApply)
        return true;
    for (const State& state : states)
    {
        CDockingPane* pane = state.pane;
        const auto side = Qt::DockWidgetArea(state.values[0]);
        const bool autoHide = state.values[1] != 0;
        const bool visible = state.values[2] != 0;
        const bool floating = state.values[3] != 0;
        pane->m_nOptions = state.values[4];
        pane->m_slideSize = QSize(state.values[5], state.values[6]);
        QDockWidget* dock = pane->m_pDock;
        if (autoHide)
        {
            // Straight to the side button, never shown on the way.
            if (!pane->m_bAutoHide)
            {
                dock->setFloating(false);
                dock->hide();
            }
            pane->m_bAutoHide = true;
            // Needed before AddSideButton, which picks the bar and the button's direction from it.
            pane->m_side = side;
            if (m_pWindow->dockWidgetArea(dock) != side)
                m_pWindow->addDockWidget(side, dock);
            dock->hide();
            AddSideButton(pane);
            continue;
        }
        if (pane->m_bAutoHide)
        {
            pane->m_bAutoHide = false;
            RemoveSideButton(pane);
            if (dock->widget() != pane->m_pContent)
                dock->setWidget(pane->m_pContent);
        }
        pane->m_side = side;
        if (m_pWindow->dockWidgetArea(dock) != side)
            m_pWindow->addDockWidget(side, dock);
        dock->setFloating(floating);
        // Comes last, so a pane saved as closed ends hidden whatever the steps before did. For one
        // that becomes visible, the visibilityChanged handler then announces it.
        dock->setVisible(visible);
    }
    return true;
}
