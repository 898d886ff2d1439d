// The main window's docking panes: QDockWidgets (object name = pane id)
// with an auto-hide mode of our own.
//
// An auto-hidden pane is not docked: its dock widget is hidden and a button
// with its icon and title sits in a thin bar at its side of the window. A
// click on the button slides the pane's content out over the window's
// middle, with the focus; the content collapses again as soon as the focus
// or a mouse click goes elsewhere. Pinning (auto-hide off) puts the content
// back into the dock widget, docked at its side.
//
// The manager tells its owner when a pane is shown for the first time and
// when the user asks for a pane's context menu, as the docking-pane
// notifications do.
#pragma once

#include "platform/WinTypes.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class CWnd;
class QAbstractButton;
class QDockWidget;
class QFrame;
class QGridLayout;
class QMainWindow;
class QWidget;

// One pane. Its content widget (m_pContent) holds the pane's view and lives
// either in the dock widget or in the slide-out panel.
struct CDockingPane
{
    // The "no docking" option: the pane only floats.
    static constexpr int kNoDocking = 0x20;

    UINT m_nID = 0;
    UINT m_nIconId = 0;
    Qt::DockWidgetArea m_side = Qt::LeftDockWidgetArea;
    bool m_bAutoHide = false;
    int m_nOptions = 0;
    // The slide-out size (width for side panes, height for top and bottom).
    QSize m_slideSize;
    QPointer<QDockWidget> m_pDock;
    QPointer<QWidget> m_pContent;
    QPointer<QAbstractButton> m_pSideButton;
    // The view inside, or null (the pane then asks for one on show).
    CWnd* m_pView = nullptr;
    QPointer<QWidget> m_pViewWidget;
    bool m_bShownOnce = false;

    UINT GetID() const { return m_nID; }
    // The view while its window lives, else null.
    CWnd* GetView() const { return m_pViewWidget ? m_pView : nullptr; }
    bool IsAutoHidden() const { return m_bAutoHide; }
    // Docked or floating and shown, or slid out.
    bool IsVisible() const;
    bool IsFloating() const;
};

class CDockingPaneManager : public QObject
{
public:
    // The window whose edges hold the panes and the widget that fills its
    // middle (the MDI area); the manager makes a new central widget with the
    // side bars around that one.
    CDockingPaneManager(QMainWindow* pWindow, QWidget* pMiddle);
    ~CDockingPaneManager() override;

    CDockingPane* CreatePane(UINT nID, const QString& title, Qt::DockWidgetArea side,
                             const QIcon& icon);
    CDockingPane* FindPane(UINT nID) const;
    const std::vector<std::unique_ptr<CDockingPane>>& GetPanes() const { return m_panes; }

    void SetAutoHide(CDockingPane* pPane, bool bAutoHide);
    void ToggleAutoHide(CDockingPane* pPane) { SetAutoHide(pPane, !pPane->m_bAutoHide); }
    // Floats a docked pane; an auto-hidden one is pinned first.
    void FloatPane(CDockingPane* pPane);
    void ClosePane(CDockingPane* pPane);
    // Docked panes show; auto-hidden ones slide out.
    void ShowPane(CDockingPane* pPane);
    void SlideOut(CDockingPane* pPane);
    // Folds the pane slid out. byOwnButton: the user folded it with its
    // button, and goes back to where he worked; otherwise a click elsewhere
    // (the menu bar) folded it, and its view stays the one the commands go
    // to until the user works in another.
    void Collapse(bool byOwnButton = false);
    CDockingPane* GetSlidOutPane() const { return m_pSlidOut; }

    // The bar of side buttons at an edge.
    QWidget* GetSideBar(Qt::DockWidgetArea side) const;
    QWidget* GetSlideOutPanel() const;

    // Puts a view into the pane (the pane owns its window from then on).
    void AttachView(CDockingPane* pPane, CWnd* pView);
    // Destroys the pane's view; the pane asks for a new one when shown.
    void DestroyPaneContent(CDockingPane* pPane);

    // One line per pane, "Pane<id>" = side, auto-hide, visible, floating,
    // options, slide width, slide height.
    std::vector<std::pair<WString, WString>> SaveState() const;
    // False, nothing changed, when an entry of a known pane cannot be read;
    // entries of panes that do not exist are ignored.
    // With bApply false the entries are only checked.
    bool LoadState(const std::vector<std::pair<WString, WString>>& entries, bool bApply = true);

    // Action 1: a pane is shown for the first time; action 5: its context
    // menu is asked for at a global position.
    std::function<void(CDockingPane*)> m_onFirstShow;
    std::function<void(CDockingPane*, const QPoint&)> m_onContextMenu;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

private:
    void AddSideButton(CDockingPane* pPane);
    void RemoveSideButton(CDockingPane* pPane);
    void UpdateSideBars();
    void PlaceSlideOut();
    // Takes size pixels from the middle on that side for a pane slid out
    // there (NoDockWidgetArea: none); answers the middle's place with no
    // room taken from it.
    QRect ReserveRoom(Qt::DockWidgetArea side, int size);
    void NotifyShown(CDockingPane* pPane);
    void OnFocusChanged(QWidget* pNow);
    bool IsInsideSlideOut(const QWidget* pWidget) const;

    QMainWindow* m_pWindow;
    QWidget* m_pMiddle;
    QWidget* m_pCentral = nullptr;
    QGridLayout* m_pGrid = nullptr;
    QWidget* m_pSideBars[4] = {}; // left, right, top, bottom
    QFrame* m_pSlidePanel = nullptr;
    CDockingPane* m_pSlidOut = nullptr;
    // Where the focus was when the pane slid out: it goes back there when
    // the pane folds with the focus inside.
    QPointer<QWidget> m_pFocusBefore;
    // Set while a sliding pane makes its view: the view comes up in the
    // window before it moves into the pane, and a focus it takes on the way
    // is no click elsewhere.
    bool m_bMakingView = false;
    std::vector<std::unique_ptr<CDockingPane>> m_panes;
};
