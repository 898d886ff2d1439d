/*
 * Builds the folder-list pane: a tool bar, a caption and a CShellTreeCtrl stacked in one view. The
 * buttons come back to the view as WM_COMMAND messages that flip its flags or act on the tree, and
 * UpdateToolBar then brings the buttons in line with the flags. The tree sends a choice straight
 * to the main window, while a path to show comes in through SelectFolder. An event filter on the
 * application catches Esc for the view and the widgets in it.
 */
#include "filemanager/tree/ui/ViewExplorerTree.h"

#include "app/core/AppStringTable.h"
#include "base/FilePaths.h"
#include "base/FileQueries.h"
#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolBar>

IMPLEMENT_DYNCREATE(CViewExplorerTree, CView)

BEGIN_MESSAGE_MAP(CViewExplorerTree, CView)
ON_WM_CREATE()
ON_COMMAND(ID_TREE_COLLAPSE_ALL, &CViewExplorerTree::OnCollapseAll)
ON_UPDATE_COMMAND_UI(ID_TREE_COLLAPSE_ALL, &CViewExplorerTree::OnUpdateCollapseAll)
ON_COMMAND(ID_TREE_SYNCHRONIZE, &CViewExplorerTree::OnSynchronize)
ON_UPDATE_COMMAND_UI(ID_TREE_SYNCHRONIZE, &CViewExplorerTree::OnUpdateSynchronize)
ON_COMMAND(ID_TREE_SHOW_ALL_FILES, &CViewExplorerTree::OnShowAllFiles)
ON_UPDATE_COMMAND_UI(ID_TREE_SHOW_ALL_FILES, &CViewExplorerTree::OnUpdateShowAllFiles)
END_MESSAGE_MAP()

namespace
{
constexpr int kCaptionHeight = kFolderListCaptionHeight;
constexpr UINT kTreeId = 107;
} // namespace

QLabel* CreateFolderListCaption(QWidget* pParent)
{
    auto* caption = new QLabel(pParent);
    caption->setObjectName(QStringLiteral("106"));
    caption->setAlignment(Qt::AlignCenter);
    caption->setFrameShape(QFrame::StyledPanel);
    caption->setText(QString::fromStdU16String(
        CAppStringTable::GetInstance().GetString(1054, u"IDS_EXPLORER_TREE_FOLDER_LIST")));
    return caption;
}

CViewExplorerTree::CViewExplorerTree()
{
    setObjectName(QStringLiteral("CViewExplorerTree"));
    setFocusPolicy(Qt::StrongFocus);
}

CViewExplorerTree::~CViewExplorerTree()
{
    qApp->removeEventFilter(this);
    ReleaseHandle();
}

int CViewExplorerTree::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    // Each part is made only if it is not there yet, so a second creation keeps the existing tool
    // bar, caption and tree.
    if (!m_pToolBar)
    {
        m_pToolBar = new QToolBar(this);
        m_pToolBar->setObjectName(QStringLiteral("172"));
        m_pToolBar->setIconSize(QSize(16, 16));
        // The actions carry no command id of their own: the frames' idle
        // update would route them to another view; this view updates them.
        struct Button
        {
            UINT id;
            const char* text;
            QStyle::StandardPixmap icon;
        };
        const Button buttons[] = {
            {ID_TREE_COLLAPSE_ALL, "Collapse All", QStyle::SP_TitleBarShadeButton},
            {ID_TREE_SYNCHRONIZE, "Synchronize tree", QStyle::SP_BrowserReload},
            {ID_TREE_SHOW_ALL_FILES, "Show All Files", QStyle::SP_FileIcon},
        };
        for (const Button& b : buttons)
        {
            QAction* action = m_pToolBar->addAction(style()->standardIcon(b.icon),
                                                    QString::fromLatin1(b.text));
            action->setObjectName(QString::number(b.id));
            action->setCheckable(b.id != ID_TREE_COLLAPSE_ALL);
            // Copied because b refers to the local array, which is gone by the time the button is
            // pressed.
            const UINT id = b.id;
            // SendMessage returns after the command handler has run, so UpdateToolBar sees the new
            // flag. It also overrules the check mark that Qt flips by itself on a click.
            QObject::connect(action, &QAction::triggered, this,
                             [this, id]
                             {
                                 SendMessage(WM_COMMAND, id);
                                 UpdateToolBar();
                             });
            m_actions.emplace_back(action, b.id);
        }
    }
    if (!m_pCaption)
    {
        m_pCaption = CreateFolderListCaption(this);
    }
    if (!m_pTree)
    {
        m_pTree = new CShellTreeCtrl(this);
        m_pTree->setObjectName(QString::number(kTreeId));
        m_pTree->SetShowFiles(m_bShowAllFiles);
        if (TreeNode* selected = m_pTree->GetSelectedNode())
            m_pTree->scrollTo(m_pTree->IndexOf(selected->parent && selected->parent->parent
                                                   ? selected->parent
                                                   : selected));
        if (CWnd* main = AfxGetMainWnd())
            m_pTree->SetOwnerWindow(main->GetSafeHwnd());
        setFocusProxy(m_pTree);
    }
    // Installed on the application because key events go to the child that has the focus, not to
    // this view.
    qApp->installEventFilter(this);
    UpdateToolBar();
    Layout();
    return 0;
}

// Stacks the parts from the top: with a tool bar 26 high in a view 400 high, the caption starts at
// 26 and the tree gets 400 - 26 - kCaptionHeight. In a view too low for all three the tree's
// height is 0, not negative.
void CViewExplorerTree::Layout()
{
    int top = 0;
    if (m_pToolBar)
    {
        const int h = m_pToolBar->sizeHint().height();
        m_pToolBar->setGeometry(0, 0, width(), h);
        top = h;
    }
    if (m_pCaption)
        m_pCaption->setGeometry(0, top, width(), kCaptionHeight);
    top += kCaptionHeight;
    if (m_pTree)
        m_pTree->setGeometry(0, top, width(), std::max(0, height() - top));
}

void CViewExplorerTree::resizeEvent(QResizeEvent* pEvent)
{
    CView::resizeEvent(pEvent);
    Layout();
}

void CViewExplorerTree::focusInEvent(QFocusEvent* pEvent)
{
    CView::focusInEvent(pEvent);
    if (m_pTree)
        m_pTree->setFocus(pEvent->reason());
}

// Runs each button's id through this view's message map, where the OnUpdate handlers set its
// enabled or checked state.
void CViewExplorerTree::UpdateToolBar()
{
    for (auto& [action, id] : m_actions)
    {
        CActionCmdUI state(action);
        state.m_nID = id;
        state.DoUpdate(this, false);
    }
}

// Does nothing while synchronizing is off. m_bSelecting stops a loop: the tree sends its new
// selection to the main window before TunnelToPath returns, and if that leads back here, the inner
// call returns false.
bool CViewExplorerTree::SelectFolder(const WString& path)
{
    if (!m_bSynchronize || m_bSelecting || !m_pTree)
        return false;
    m_bSelecting = true;
    const bool done = m_pTree->TunnelToPath(path);
    m_bSelecting = false;
    return done;
}

void CViewExplorerTree::OnCollapseAll()
{
    if (m_pTree)
        m_pTree->CollapseAll(nullptr);
}

void CViewExplorerTree::OnUpdateCollapseAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

void CViewExplorerTree::OnSynchronize()
{
    // Turning it on does not move the tree by itself; the next SelectFolder call does.
    m_bSynchronize = !m_bSynchronize;
}

void CViewExplorerTree::OnUpdateSynchronize(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bSynchronize ? 1 : 0);
}

void CViewExplorerTree::OnShowAllFiles()
{
    m_bShowAllFiles = !m_bShowAllFiles;
    if (!m_pTree)
        return;
    // Read before the switch, since the selected node may be gone once files are hidden.
    WString path = m_pTree->GetSelectedPath();
    const TreeNode* selected = m_pTree->GetSelectedNode();
    const bool wasFile = selected && !selected->folder;
    m_pTree->SetShowFiles(m_bShowAllFiles);
    if (path.empty())
        return;
    // A file selected while files go away: its folder is selected instead.
    if (wasFile && !m_bShowAllFiles && (PathExists(path) || IsNetworkPath(path)))
        path = GetPathFolder(path);
    // The tree's selection may have gone with the files.
    m_pTree->clearSelection();
    // With the selection cleared, TunnelToPath cannot stop early at a path that is selected
    // already. It is called directly, not through SelectFolder, so the selection is restored with
    // synchronizing off too.
    m_pTree->TunnelToPath(path);
}

void CViewExplorerTree::OnUpdateShowAllFiles(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bShowAllFiles ? 1 : 0);
}

void CViewExplorerTree::OnEscape()
{
    auto* main = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    if (!main)
        return;
    // Only the folder-tree window in use closes. In a pane the view's frame
    // is the main window itself, which Esc must never close: there the main
    // window takes the focus back (a slid-out pane folds away with it).
    CFrameWnd* frame = GetParentFrame();
    if (frame && frame != main && main->GetActiveFrame() == frame &&
        frame->GetActiveView() == this)
    {
        // Posted, not sent: Esc arrives through this view's own event filter, which should return
        // before the window and the view in it are destroyed.
        frame->PostMessage(WM_CLOSE);
        return;
    }
    main->SetFocus();
}

// Qt offers a key first as ShortcutOverride; accepting that keeps Esc from setting off a shortcut
// and lets it come again as a KeyPress, the only one that runs OnEscape. Returning true keeps the
// key from the focused child.
bool CViewExplorerTree::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    const QEvent::Type type = pEvent->type();
    if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && pWatched->isWidgetType() &&
        static_cast<QKeyEvent*>(pEvent)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(pEvent)->modifiers() == Qt::NoModifier)
    {
        auto* widget = static_cast<QWidget*>(pWatched);
        if (widget == this || isAncestorOf(widget))
        {
            pEvent->accept();
            if (type == QEvent::KeyPress)
                OnEscape();
            return true;
        }
    }
    return CView::eventFilter(pWatched, pEvent);
}
