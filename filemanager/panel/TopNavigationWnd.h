// The navigation bar over a file panel: a strip of folder tabs (only while
// the document holds two or more) over the breadcrumb of the panel's path.
// Switching tabs, clicking a crumb or typing a path asks the panel to open
// that folder; the tabs live in the document's map and the strip follows it.
#pragma once

#include "filemanager/panes/FolderTabs.h"
#include "filemanager/panes/NavigationBarDrag.h"
#include "jobs/ui/FolderTab.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class CCmdUI;
class CQBCrumbBar;
class QMenu;
class QTabBar;

class CTopNavigationWnd : public QWidget
{
public:
    static constexpr int kMinHeight = 1;
    static constexpr int kMaxHeight = 300;
    // The tab strip's own close command: the selected tab goes while there
    // are two or more (the panel routes it like "Close focus tab").
    static constexpr UINT kTabStripCloseCommand = 106;

    explicit CTopNavigationWnd(QWidget* parent = nullptr);

    // The document's tabs (null without a document).
    std::function<std::map<int, FolderTab>*()> getTabs;
    // Opens a folder in the panel.
    std::function<void(const WString& path)> openPath;
    // Lays the panel out again (the strip may have appeared or gone).
    std::function<void()> relayoutPanel;
    // Asks for a tab's new title and permanent-name flag; false: cancelled.
    // Null: the rename dialog.
    std::function<bool(WString& title, bool& permanent)> askTabName;
    // The "Folder Tabs" menu's commands go to the panel: run one, and let
    // the panel's update handlers enable and check its item.
    std::function<void(UINT nID)> runCommand;
    std::function<void(CCmdUI& cmdUI)> updateCommand;

    // The strip from the document, with the tab of `key` selected.
    void RebuildTabs(int key);
    void SetCrumbPath(const WString& path);
    void SetCurrentTabPath(const WString& path);
    int CalcHeight();

    void NewTab();
    void RenameTab();
    void CloseCurrentTab();
    void CloseAllTabs();
    void NextTab();
    // The main menu's "Folder Tabs" popup at a screen point (a right press
    // on the bar or its strip); null, reported, when the menu lacks it.
    QMenu* ShowTabsMenu(const QPoint& globalPos);

    // Whether a press on the bar's edge is being dragged.
    bool IsTrackingEdge() const { return m_edge != navbar::DragEdge::None; }

    CQBCrumbBar* CrumbBar() const { return m_pCrumbBar; }
    QTabBar* TabBar() const { return m_pTabBar; }
    const FolderTabStrip& Strip() const { return m_strip; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowStrip();
    void Open(const std::optional<WString>& path);
    // The strip, the breadcrumb and the panel after tabs were closed.
    void AfterClose(const std::optional<WString>& path);
    // The edge drag: a left press near the top or left edge (any of the
    // bar's windows, in the bar's coordinates) starts it; moves change the
    // height and lay the panel out; a release or Esc ends it.
    bool StartEdgeDrag(const QPoint& barPos, const QPoint& globalPos);
    void TrackEdgeDrag(const QPoint& globalPos);
    void EndEdgeDrag();
    bool FilterEdgeDrag(QObject* watched, QEvent* event);
    // The height from the breadcrumb and the strip alone.
    int NaturalHeight() const;

    QTabBar* m_pTabBar = nullptr;
    CQBCrumbBar* m_pCrumbBar = nullptr;
    FolderTabStrip m_strip;
    int m_nHeight = 50;
    navbar::HeightKeeper m_heightKeeper;
    navbar::DragEdge m_edge = navbar::DragEdge::None;
    QPoint m_pressPoint;
    int m_nPressHeight = 0;
    int m_nPressNatural = 0;
    // Who had the keyboard focus when the drag took it; it gets it back.
    QPointer<QWidget> m_pFocusBefore;
    bool m_bShowing = false;
    QPointer<QMenu> m_pTabsMenu;
};

// The rename-tab dialog: the title and whether it is permanent (kept when
// the tab's folder changes).
bool RunRenameTabDialog(QWidget* parent, WString& title, bool& permanent);
