#include "mainframe/children/GUI_ExplorerTree.h"

#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "filemanager/tree/ui/ViewExplorerTree.h"
#include "platform/ui/WinApp.h"

#include <QLabel>

IMPLEMENT_DYNCREATE(CGUI_ExplorerTree, CView)

BEGIN_MESSAGE_MAP(CGUI_ExplorerTree, CView)
ON_WM_CREATE()
END_MESSAGE_MAP()

namespace
{
constexpr int kCaptionHeight = kFolderListCaptionHeight;
} // namespace

CGUI_ExplorerTree::CGUI_ExplorerTree()
{
    setObjectName(QStringLiteral("CGUI_ExplorerTree"));
    setFocusPolicy(Qt::StrongFocus);
}

CGUI_ExplorerTree::~CGUI_ExplorerTree()
{
    ReleaseHandle();
}

int CGUI_ExplorerTree::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // The caption's text is the translation loaded now.
    m_pCaption = CreateFolderListCaption(this);
    m_pTree = new CShellTreeCtrl(this);
    m_pTree->setObjectName(QStringLiteral("107"));
    // A tree view given the focus without a current item makes its first
    // item current: that is no choice of the user's, so it is made here,
    // before the choices start going to the main window.
    if (!m_pTree->currentIndex().isValid() && m_pTree->model() && m_pTree->model()->rowCount() > 0)
        m_pTree->setCurrentIndex(m_pTree->model()->index(0, 0));
    if (CWnd* main = AfxGetMainWnd())
        m_pTree->SetOwnerWindow(main->GetSafeHwnd());
    if (TreeNode* selected = m_pTree->GetSelectedNode())
        m_pTree->scrollTo(m_pTree->IndexOf(
            selected->parent && selected->parent->parent ? selected->parent : selected));
    setFocusProxy(m_pTree);
    m_pCaption->setGeometry(0, 0, width(), kCaptionHeight);
    m_pTree->setGeometry(0, kCaptionHeight, width(), std::max(0, height() - kCaptionHeight));
    return 0;
}

void CGUI_ExplorerTree::resizeEvent(QResizeEvent* pEvent)
{
    CView::resizeEvent(pEvent);
    const int cx = width();
    const int cy = height();
    if (m_pCaption)
        m_pCaption->setGeometry(0, 0, cx, kCaptionHeight);
    if (m_pTree)
        m_pTree->setGeometry(0, kCaptionHeight, cx, std::max(0, cy - kCaptionHeight));
}
