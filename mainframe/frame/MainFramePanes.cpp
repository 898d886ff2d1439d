// The main window's docking panes: their creation, the views made on first
// show by run-time class name, the pane context menu, and the two history
// lists of the search bar.
#include "mainframe/frame/CommandBarTable.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/MainFrame.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/PaneViewInterfaces.h"
#include "base/FilePaths.h"
#include "base/LogManager.h"
#include "filemanager/controls/XTComboBoxExError.h"
#include "mainframe/ui/ExtentionIconManager.h"
#include "mainframe/ui/MenuBuilder.h"
#include "platform/CommandIds.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/UiHelpers.h"
#include "platform/ui/View.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMenu>

namespace
{
// One row per pane. CreateDockingPanes walks the table, and nID does double duty: it identifies
// the pane and is also the string id looked up together with key for the title.
struct PaneInfo
{
    UINT nID;
    const WChar* key;
    Qt::DockWidgetArea side;
    // The view command tied to the pane. It supplies the pane's icon and is kept in m_nIconId.
    UINT nToggle;
};

// In the order the panes are created.
constexpr PaneInfo kPanes[] = {
    {ID_PANE_DOCUMENT, u"ID_WINDOWS_DOCUMENT", Qt::RightDockWidgetArea,
     ID_VIEW_DISPLAY_PANEL_DOCUMENT},
    {ID_PANE_FOLDERS, u"ID_WINDOWS_EXPLORERTREE", Qt::RightDockWidgetArea,
     ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE},
    {ID_PANE_SIMPLE_SEARCH, u"ID_WINDOWS_SIMPLESEARCH", Qt::LeftDockWidgetArea,
     ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER},
    {ID_PANE_OUTPUT, u"ID_WINDOWS_OUTPUT", Qt::BottomDockWidgetArea, ID_VIEW_DISPLAY_PANEL_OUTPUT},
    {ID_PANE_CONSOLE, u"ID_WINDOWS_CONSOLE", Qt::BottomDockWidgetArea,
     ID_VIEW_DISPLAY_PANEL_CONSOLE},
};

// A null view or one without a window is skipped, so callers can pass the result of AttachPaneView
// straight in without testing it.
void SendInitialUpdate(CView* pView)
{
    if (pView && pView->GetSafeHwnd())
        pView->SendMessage(WM_INITIALUPDATE);
}

// The wait cursor while a scope runs.
} // namespace

// Makes the pane manager and the empty panes only. The views follow later, when a pane is first
// shown and OnDockingPaneNotify builds the one that belongs to it.
void CMainFrame::CreateDockingPanes()
{
    m_paneManager = std::make_unique<CDockingPaneManager>(this, GetMdiArea());
    // Both callbacks are set before the first pane exists, so no notification can come ahead of
    // its handler.
    m_paneManager->m_onFirstShow = [this](CDockingPane* pane)
    { OnDockingPaneNotify(XTP_DPN_SHOWWINDOW, LPARAM(pane)); };
    m_paneManager->m_onContextMenu = [this](CDockingPane* pane, const QPoint& pos)
    {
        // The click lives on this stack frame and is passed by address. That holds because the
        // handler runs the whole menu before it returns; the pointer must not be kept for later.
        XTP_DOCKINGPANE_CLICK click{pane, pos};
        OnDockingPaneNotify(XTP_DPN_CONTEXTMENU, LPARAM(&click));
    };
    for (const PaneInfo& info : kPanes)
    {
        const QString title =
            QString::fromStdU16String(CAppStringTable::GetInstance().GetString(info.nID, info.key));
        CDockingPane* pane =
            m_paneManager->CreatePane(info.nID, title, info.side, GetCommandIcon(info.nToggle));
        pane->m_nIconId = info.nToggle;
        if (info.nID == ID_PANE_SIMPLE_SEARCH)
            pane->m_pContent->setMinimumSize(180, 200);
        // Each pane starts auto-hidden, whatever side it was given.
        m_paneManager->SetAutoHide(pane, true);
    }
}

// The meaning of lParam depends on wParam: the pane itself for a show, a pointer to an
// XTP_DOCKINGPANE_CLICK for a context menu. The result is 1 for a handled notification and 0 for
// an unknown one or a click without a pane.
LRESULT CMainFrame::OnDockingPaneNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam == XTP_DPN_SHOWWINDOW)
    {
        auto* pane = reinterpret_cast<CDockingPane*>(lParam);
        // A pane that already holds a view is left alone, so a repeated show does not build a
        // second one. A pane whose view could not be made still has none and would be tried again.
        if (!pane || pane->GetView())
            return 1;
        switch (pane->GetID())
        {
        case ID_PANE_OUTPUT:
            CreateOutputPaneView(pane);
            break;
        case ID_PANE_DOCUMENT:
            CreateDocumentPaneView(pane);
            break;
        case ID_PANE_SIMPLE_SEARCH:
            CreateSimpleSearchPaneView(pane);
            break;
        case ID_PANE_FOLDERS:
            CreateFolderTreePaneView(pane);
            break;
        case ID_PANE_CONSOLE:
            InitConsolePaneView(AttachPaneView(pane, "CViewConsole"));
            break;
        default:
            break;
        }
        return 1;
    }
    if (wParam == XTP_DPN_CONTEXTMENU)
    {
        const auto* click = reinterpret_cast<const XTP_DOCKINGPANE_CLICK*>(lParam);
        if (!click || !click->pane)
            return 0;
        ShowPaneContextMenu(click->pane, click->pos);
        return 1;
    }
    return 0;
}

// Builds the menu, ticks the entries that match the pane's present state, runs it modally and then
// carries out the chosen command.
void CMainFrame::ShowPaneContextMenu(CDockingPane* pPane, const QPoint& pos)
{
    std::map<UINT, QAction*> items;
    // The callback records each action under its command id, so the code below can tick or grey
    // the entries without searching the menu.
    QMenu* menu = CreatePopupMenu(IDR_POPUP_PANES, 0, this,
                                  [&items](UINT nID, const WString& text, QMenu* pMenu)
                                  {
                                      auto* action =
                                          new QAction(QString::fromStdU16String(text), pMenu);
                                      SetActionCommandId(action, nID);
                                      // Hide is a plain command; the other entries show a state
                                      // and can carry a check mark.
                                      action->setCheckable(nID != ID_PANE_HIDE);
                                      items[nID] = action;
                                      return action;
                                  });
    if (!menu)
        return;
    menu->setObjectName(QStringLiteral("PopupPanes"));
    const bool noDocking = (pPane->m_nOptions & CDockingPane::kNoDocking) != 0;
    // While a pane is auto-hidden, floating and docking are greyed out, so auto-hide has to be
    // switched off first. Otherwise exactly one of the two is ticked, depending on kNoDocking.
    if (pPane->IsAutoHidden())
    {
        items[ID_PANE_AUTO_HIDE]->setChecked(true);
        items[ID_PANE_FLOATING]->setEnabled(false);
        items[ID_PANE_DOCKABLE]->setEnabled(false);
    }
    else if (noDocking)
        items[ID_PANE_FLOATING]->setChecked(true);
    else
        items[ID_PANE_DOCKABLE]->setChecked(true);
    m_pPaneMenu = menu;
    QAction* chosen = menu->exec(pos);
    // The command id must be read before the menu is deleted, because the actions are children of
    // the menu and go with it. A dismissed menu gives 0, which matches no case below.
    const UINT nCmd = chosen ? GetActionCommandId(chosen) : 0;
    delete menu;
    // The pane may be gone with the frame while the menu was open.
    if (!m_hWnd || !FindPane(pPane->GetID()))
        return;
    QDockWidget* dock = pPane->m_pDock;
    switch (nCmd)
    {
    case ID_PANE_FLOATING:
        if (!noDocking)
        {
            // A pane that was dragged out already floats but may still dock. It is not floated
            // again; it only loses the right to dock.
            if (!pPane->IsFloating())
                m_paneManager->FloatPane(pPane);
            // The option flag and Qt's allowed areas have to change together: the flag decides the
            // tick in the next menu, the areas decide what dragging can do.
            pPane->m_nOptions |= CDockingPane::kNoDocking;
            dock->setAllowedAreas(Qt::NoDockWidgetArea);
        }
        break;
    case ID_PANE_DOCKABLE:
        // This only permits docking again. The pane is not moved here, so a floating one stays
        // where it is.
        pPane->m_nOptions &= ~CDockingPane::kNoDocking;
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        break;
    case ID_PANE_AUTO_HIDE:
        m_paneManager->ToggleAutoHide(pPane);
        break;
    case ID_PANE_HIDE:
        m_paneManager->ClosePane(pPane);
        break;
    default:
        break;
    }
}

// Creates a view from its run-time class name and puts it into the pane. WM_INITIALUPDATE is left
// to the callers, so that they can set the view up before it arrives.
CView* CMainFrame::AttachPaneView(CDockingPane* pPane, const char* pszClass)
{
    if (!pPane)
        return nullptr;
    CCreateContext context;
    context.m_pNewViewClass = CRuntimeClassRef(pszClass);
    context.m_pCurrentFrame = this;
    // A class that is not part of the program leaves the pane empty.
    if (!context.m_pNewViewClass.Resolve())
        return nullptr;
    CWnd* view = CreateView(&context, AFX_IDW_PANE_FIRST);
    if (!view)
        return nullptr;
    m_paneManager->AttachView(pPane, view);
    // The window is attached before the cast, so a window that is not a CView would still fill the
    // pane while the caller gets null.
    return dynamic_cast<CView*>(view);
}

// Looks up a view and never creates one: the result is null until the pane has been shown. The
// class is checked too, so a caller never gets a view of another kind, nor one whose window is
// gone.
CView* CMainFrame::PaneViewOf(UINT nPaneId, const char* pszClass) const
{
    const CDockingPane* pane = FindPane(nPaneId);
    CWnd* view = pane ? pane->GetView() : nullptr;
    const CRuntimeClass* wanted = CRuntimeClass::FromName(pszClass);
    if (!view || !view->GetSafeHwnd() || !wanted || !view->IsKindOf(wanted))
        return nullptr;
    return dynamic_cast<CView*>(view);
}

CView* CMainFrame::GetOutputView() const
{
    return PaneViewOf(ID_PANE_OUTPUT, "CViewOutput");
}

CView* CMainFrame::GetConsolePaneView() const
{
    return PaneViewOf(ID_PANE_CONSOLE, "CViewConsole");
}

CView* CMainFrame::GetDocumentPaneViewer() const
{
    return PaneViewOf(ID_PANE_DOCUMENT, "CViewVarkelViewer");
}

CView* CMainFrame::GetFolderTreeView() const
{
    return PaneViewOf(ID_PANE_FOLDERS, "CViewExplorerTree");
}

CView* CMainFrame::GetFindFileView() const
{
    return PaneViewOf(ID_PANE_SIMPLE_SEARCH, "CViewFindFile");
}

void CMainFrame::DestroyPaneContent(CDockingPane* pPane)
{
    if (pPane && m_paneManager)
        m_paneManager->DestroyPaneContent(pPane);
}

void CMainFrame::CreateOutputPaneView(CDockingPane* pPane)
{
    CView* view = AttachPaneView(pPane, "CViewOutput");
    if (!view)
        return;
    const CProgramOptions& options = CProgramOptions::GetInstance();
    // The greeting is published before the initial update goes out, and only if the option asks
    // for it.
    if (options.m_bUseHello)
        if (auto* output = dynamic_cast<IOutputPaneView*>(view))
            output->Publish(options.m_strIntroText, LOG_INFO);
    SendInitialUpdate(view);
}

void CMainFrame::CreateDocumentPaneView(CDockingPane* pPane)
{
    CView* view = AttachPaneView(pPane, "CViewVarkelViewer");
    // The cast of a null view gives null again, and SendInitialUpdate ignores null, so a failed
    // creation needs no check of its own here.
    if (auto* viewer = dynamic_cast<IDocumentPaneViewer*>(view))
        viewer->SetDocumentPaneState(0);
    SendInitialUpdate(view);
}

void CMainFrame::CreateFolderTreePaneView(CDockingPane* pPane)
{
    // The tree's first selection is no choice of the user's.
    m_bSuppressFolderTreeSync = 1;
    // The message is sent, not posted, so the tree has finished its initial update before the flag
    // is cleared on the next line. Posting it would let the first selection through.
    SendInitialUpdate(AttachPaneView(pPane, "CViewExplorerTree"));
    m_bSuppressFolderTreeSync = 0;
}

void CMainFrame::CreateSimpleSearchPaneView(CDockingPane* pPane)
{
    SendInitialUpdate(AttachPaneView(pPane, "CViewFindFile"));
    if (pPane)
        pPane->m_pContent->setMinimumSize(180, 200);
}

void CMainFrame::InitConsolePaneView(CView* pView)
{
    if (!pView || !pView->GetSafeHwnd())
        return;
    // The view has to know that it sits in a pane before its initial update runs.
    if (auto* console = dynamic_cast<IConsolePaneView*>(pView))
        console->SetPaneConsole(true);
    SendInitialUpdate(pView);
}

// Rebuilds the list from the stored history: the searches in the map's order, then the clear
// command as the last row. Other code counts on that last place.
void CMainFrame::FillSearchHistoryCombo()
{
    СXTComboBoxExError* combo = m_wndSearchCombo;
    if (!combo)
        return;
    const CProgramOptions& options = CProgramOptions::GetInstance();
    m_nSearchHistoryIndex = -1;
    const QString clear = QString::fromStdU16String(
        CAppStringTable::GetInstance().GetString(166, u"IDS_CLEARSEARCHHISTORY"));
    combo->clear();
    // The box shows the search's text as it was typed: the stored search
    // also holds the find pane's file types before its ":/".
    const WString& stored = options.m_strSearchString;
    // Cuts at the first ":/" and drops both characters. With "*.txt:/abc" the split is 5 and
    // substr(7) leaves "abc"; text without the mark is taken whole.
    const size_t split = stored.find(u":/");
    const WString typed = split == WString::npos ? stored : stored.substr(split + 2);
    int n = 0;
    for (const auto& [text, document] : options.m_mapSearchHistory)
    {
        (void)document;
        const QString item = QString::fromStdU16String(text);
        if (text == typed)
            m_nSearchHistoryIndex = n;
        if (item == clear)
            continue;
        combo->addItem(item);
        // Counts only rows really added, so n stays equal to the row number in the box even when
        // an entry is skipped.
        ++n;
    }
    combo->addItem(clear);
    // Qt selects the first row added to an empty box, so the selection is taken back here. It must
    // come before setEditText, because deselecting also clears the edit field.
    combo->setCurrentIndex(-1);
    combo->setEditText(QString::fromStdU16String(typed));
    if (m_nSearchHistoryIndex != -1)
        combo->setCurrentIndex(m_nSearchHistoryIndex);
}

// Rebuilds the project box from the history, selects row nIndex and leads the folder tree, if
// there is one, to the same entry.
void CMainFrame::FillPathHistoryCombo(int nIndex)
{
    СXTComboBoxExError* combo = m_wndProjectCombo;
    if (!combo)
        return;
    CWaitCursor wait;
    const QString clear = QString::fromStdU16String(
        CAppStringTable::GetInstance().GetString(256, u"IDS_CLEARHISTORY"));
    combo->clear();
    // A local copy of the history. The pointer chosen refers into it, so it stays valid to the end
    // of the function even if the stored history changes.
    const std::vector<WString> history = CProgramOptions::GetInstance().GetProjectHistory();
    ExtentionIconManager& icons = ExtentionIconManager::GetInstance();
    const std::shared_ptr<IconImageManager> images = icons.GetImageManager();
    int appended = 0;
    const WString* chosen = nullptr;
    for (const WString& entry : history)
    {
        if (QString::fromStdU16String(entry) == clear)
            continue;
        // An entry that IsIpRangePath accepts is not looked up as a file. It shares the fallback
        // icon with entries whose lookup gives -1.
        int image = IsIpRangePath(entry) ? -1 : GetFileIconIndex(entry);
        if (image == -1)
            image = icons.GetIconIndexForExtension(u"");
        combo->addItem(images->GetIcon(image), QString::fromStdU16String(entry));
        if (appended == nIndex)
            chosen = &entry;
        ++appended;
    }
    // An index outside the rows falls back to the first one: with three rows, 7 and -1 both become
    // 0. With an empty history chosen stays null.
    if (nIndex < 0 || nIndex >= appended)
    {
        nIndex = 0;
        chosen = nullptr;
        for (const WString& entry : history)
            if (QString::fromStdU16String(entry) != clear)
            {
                chosen = &entry;
                break;
            }
    }
    combo->addItem(clear);
    // Two rows mean at least one entry besides the clear command. When that command stands alone
    // nothing is selected, so it does not appear as the current project.
    if (combo->count() >= 2)
    {
        combo->setCurrentIndex(nIndex);
        if (chosen)
            combo->setEditText(QString::fromStdU16String(*chosen));
    }
    else
        combo->setCurrentIndex(-1);
    if (!history.empty() && chosen)
        if (auto* tree = dynamic_cast<IFolderTreeView*>(GetFolderTreeView()))
            tree->SelectFolder(*chosen);
}
