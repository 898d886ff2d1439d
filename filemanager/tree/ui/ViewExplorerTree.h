// CViewExplorerTree: the folder tree with a small toolbar ("Collapse All",
// "Synchronize tree", "Show All Files") and a "Folder List" caption. It is
// the view of the folder-tree window (View > Folders Tree) and of the main
// window's "Folders" pane; the main window shows the current folder in it
// through SelectFolder, which does something only while "Synchronize tree"
// is on.
//
// The tree's choices go to the main window (message 0x273C). Esc closes the
// folder-tree window when this view is the one in use there; in the pane it
// hands the focus back to the main window.
#pragma once

#include "app/ui/PaneViewInterfaces.h"
#include "platform/ui/View.h"

#include <memory>

class CShellTreeCtrl;
class CCmdUI;
class QAction;
class QLabel;
class QToolBar;

// The "Folder List" caption both folder-tree views show over the tree: 19
// pixels high, centred, in the translation loaded now (child id 106).
QLabel* CreateFolderListCaption(QWidget* pParent);
constexpr int kFolderListCaptionHeight = 19;

class CViewExplorerTree : public CView, public IFolderTreeView
{
    DECLARE_DYNCREATE(CViewExplorerTree)
public:
    CViewExplorerTree();
    ~CViewExplorerTree() override;

    bool SelectFolder(const WString& path) override;

    CShellTreeCtrl* GetTree() const { return m_pTree; }
    QLabel* GetCaption() const { return m_pCaption; }
    QToolBar* GetToolBar() const { return m_pToolBar; }
    bool IsSynchronize() const { return m_bSynchronize; }
    bool IsShowAllFiles() const { return m_bShowAllFiles; }
    // The toolbar's check marks from the update handlers.
    void UpdateToolBar();

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void OnCollapseAll();
    void OnUpdateCollapseAll(CCmdUI* pCmdUI);
    void OnSynchronize();
    void OnUpdateSynchronize(CCmdUI* pCmdUI);
    void OnShowAllFiles();
    void OnUpdateShowAllFiles(CCmdUI* pCmdUI);

    void resizeEvent(QResizeEvent* pEvent) override;
    void focusInEvent(QFocusEvent* pEvent) override;
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;

    DECLARE_MESSAGE_MAP()

private:
    void Layout();
    void OnEscape();

    QLabel* m_pCaption = nullptr;
    CShellTreeCtrl* m_pTree = nullptr;
    QToolBar* m_pToolBar = nullptr;
    std::vector<std::pair<QAction*, UINT>> m_actions;
    bool m_bSynchronize = false;
    bool m_bSelecting = false;
    bool m_bShowAllFiles = false;
};
