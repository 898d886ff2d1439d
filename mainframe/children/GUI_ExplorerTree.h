// CGUI_ExplorerTree: the folder tree under a "Folder List" caption, the view
// a two-panel window's column shows in place of a file panel. It keeps no
// data of its own; the tree's choices go to the main window (0x273C), as
// those of the "Folders" pane do.
#pragma once

#include "platform/ui/View.h"

class CShellTreeCtrl;
class QLabel;

class CGUI_ExplorerTree : public CView
{
    DECLARE_DYNCREATE(CGUI_ExplorerTree)
public:
    CGUI_ExplorerTree();
    ~CGUI_ExplorerTree() override;

    CShellTreeCtrl* GetTree() const { return m_pTree; }
    QLabel* GetCaption() const { return m_pCaption; }

protected:
    int OnCreate(LPCREATESTRUCT lpcs);
    void resizeEvent(QResizeEvent* pEvent) override;

    DECLARE_MESSAGE_MAP()

private:
    QLabel* m_pCaption = nullptr;
    CShellTreeCtrl* m_pTree = nullptr;
};
