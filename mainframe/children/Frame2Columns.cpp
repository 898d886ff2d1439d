/*
 * Shows two views side by side in a child window and handles the commands that resize, switch and
 * replace them. The splitter keeps two weights as the lasting record of the layout: commands write
 * the weights and lay out again, while drags and keyboard steps set widths from which the weights
 * are then derived. OnCreateClient builds the splitter and both views, so the handlers check for a
 * missing splitter or pane before they act. Most of them then move the active view and the
 * keyboard focus together.
 */
#include "mainframe/children/Frame2Columns.h"

#include "app/ui/PaneViewInterfaces.h"
#include "base/FilePaths.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "mainframe/children/GUI_ExplorerTree.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"

#include <QApplication>
#include <QKeyEvent>

#include <QResizeEvent>

#include <chrono>

// Some command IDs have names that do not match their use here, so go by the handler:
// ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK, for example, runs OnToggleLeftPanelOnly.
IMPLEMENT_DYNCREATE(CFrame2Columns, CMDIChildWnd)

BEGIN_MESSAGE_MAP(CFrame2Columns, CMDIChildWnd)
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_COMMAND(ID_WINDOW_HANDLE_MOVE_SPLITTER_LEFT, &CFrame2Columns::OnMoveSplitterLeft)
ON_COMMAND(ID_WINDOW_HANDLE_MOVE_SPLITTER_RIGHT, &CFrame2Columns::OnMoveSplitterRight)
ON_COMMAND(ID_SWITCH_PANEL, &CFrame2Columns::OnSwitchPanel)
ON_COMMAND(ID_FKEY_CTRL, &CFrame2Columns::OnToggleRightPanelOnly)
ON_COMMAND(ID_EDIT_BOOKMARKS_TOGGLE_BOOKMARK, &CFrame2Columns::OnToggleLeftPanelOnly)
ON_COMMAND(ID_LIST_BACKGROUND_MENU, &CFrame2Columns::OnDrivesMenu)
ON_COMMAND(ID_FKEY_ALT, &CFrame2Columns::OnDrivesMenuLeft)
ON_COMMAND(ID_TOOLS_FILES_MANAGE_DRIVE_R, &CFrame2Columns::OnDrivesMenuRight)
ON_COMMAND(ID_FKEY_CTRL_F12, &CFrame2Columns::OnOpenFocusedFolderInOtherPanel)
ON_COMMAND_RANGE(ID_VIEW_FILES_EXPLORER_VIEW_SMALL_ICON, ID_VIEW_FILES_EXPLORER_VIEW_DETAILS,
                 &CFrame2Columns::OnIgnoredCommand)
ON_COMMAND_RANGE(ID_SHOW_FILE_LIST_PANE, ID_SHOW_FILE_LIST_PANE, &CFrame2Columns::OnIgnoredCommand)
ON_COMMAND(ID_SHOW_FOLDER_TREE, &CFrame2Columns::OnShowFolderTree)
ON_COMMAND(ID_SHOW_FILE_LIST, &CFrame2Columns::OnShowFileList)
ON_UPDATE_COMMAND_UI(ID_SHOW_FOLDER_TREE, &CFrame2Columns::OnUpdateShowFolderTree)
ON_UPDATE_COMMAND_UI(ID_SHOW_FILE_LIST, &CFrame2Columns::OnUpdateShowFileList)
ON_COMMAND(ID_WINDOW_SPLIT, &CFrame2Columns::OnWindowSplit)
END_MESSAGE_MAP()

namespace
{
// One clock slot serves every frame; while it is empty, CurrentStepClock supplies the steady
// clock.
CSplitterSteps::Clock& StepClock()
{
    static CSplitterSteps::Clock clock;
    return clock;
}

// A frame asks for its clock once, in its constructor, so SetStepClock has to be called before the
// frame is created to have an effect on it.
CSplitterSteps::Clock CurrentStepClock()
{
    if (StepClock())
        return StepClock();
    return []
    {
        // Milliseconds of a steady clock never run backwards, so a change of the system time
        // cannot disturb the timing of the steps.
        return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
    };
}

// The handler is shared by all frames. While none is set, ShowDrivesMenuFor falls back on the
// chosen panel's own showDrivesMenu.
CFrame2Columns::DrivesMenuHandler& DrivesMenuHandlerSlot()
{
    static CFrame2Columns::DrivesMenuHandler handler;
    return handler;
}

// A column: the widget it holds always fills it, and it asks for no
// minimum width of its own, so the splitter can take it down to 0.
class CSplitterColumn : public QWidget
{
public:
    CSplitterColumn(QWidget* parent, QWidget* inner) : QWidget(parent), m_inner(inner)
    {
        // Qt hides a widget when its parent changes, which is why show follows. The focus proxy
        // passes focus given to the column on to the view inside it.
        inner->setParent(this);
        inner->setGeometry(rect());
        inner->show();
        setFocusProxy(inner);
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_inner)
            m_inner->setGeometry(rect());
    }

private:
    // The view can be destroyed before its column; the pointer then turns null and resizeEvent
    // skips it.
    QPointer<QWidget> m_inner;
};
} // namespace

CSplitterWndEx::CSplitterWndEx(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("TwoColumnsSplitter"));
    setChildrenCollapsible(true);
    setOpaqueResize(true);
    // A drag by hand moves the proportions the next layouts keep.
    QObject::connect(this, &QSplitter::splitterMoved, this, [this] { FollowProportions(); });
}

void CSplitterWndEx::AddColumn(QWidget* widget)
{
    addWidget(new CSplitterColumn(this, widget));
    setCollapsible(count() - 1, true);
}

QWidget* CSplitterWndEx::ReplaceColumn(int column, QWidget* widget)
{
    if (column < 0 || column >= count())
        return nullptr;
    const QList<int> widths = sizes();
    QWidget* old = replaceWidget(column, new CSplitterColumn(this, widget));
    setCollapsible(column, true);
    setSizes(widths);
    return old;
}

int CSplitterWndEx::GetColumnWidth(int column) const
{
    const QList<int> widths = sizes();
    return column >= 0 && column < widths.size() ? widths[column] : 0;
}

// The width the two columns share: a splitter 805 wide with a handle of 5 leaves 800. A splitter
// narrower than its handle gives 0, not a negative width.
int CSplitterWndEx::GetColumnsWidth() const
{
    return std::max(0, width() - (count() > 1 ? handleWidth() : 0));
}

void CSplitterWndEx::SetColumnWidths(int left, int right)
{
    if (count() < 2)
        return;
    setSizes({std::max(0, left), std::max(0, right)});
    // setSizes does not emit splitterMoved, so the weights have to be brought up to date here, or
    // the next resize would bring the old proportions back.
    FollowProportions();
}

// Derives the weights from the widths on screen: 300 and 100 become 0.75 and 0.25.
void CSplitterWndEx::FollowProportions()
{
    const QList<int> widths = sizes();
    if (widths.size() < 2)
        return;
    const double total = double(widths[0]) + double(widths[1]);
    // A splitter with no width says nothing about the proportions.
    if (total <= 0)
        return;
    m_weights[0] = widths[0] / total;
    m_weights[1] = widths[1] / total;
}

// The weights need not add up to 1, as they are divided by their sum, and negative ones count as
// 0. The left width is rounded and the right one takes the rest, so no pixel is lost: 801 with
// equal weights gives 401 and 400. If both weights are 0, the width is halved.
void CSplitterWndEx::LayoutByWeights()
{
    if (count() < 2)
        return;
    const int total = GetColumnsWidth();
    const double w0 = std::max(0.0, m_weights[0]);
    const double w1 = std::max(0.0, m_weights[1]);
    const double sum = w0 + w1;
    const int left = sum > 0 ? int(total * (w0 / sum) + 0.5) : total / 2;
    setSizes({left, total - left});
}

void CSplitterWndEx::resizeEvent(QResizeEvent* event)
{
    // The base class distributes the new width by its own rules first; laying out by weights
    // afterwards overrides that, so the proportions survive repeated resizing.
    QSplitter::resizeEvent(event);
    LayoutByWeights();
}

CFrame2Columns::CFrame2Columns() : m_steps(CurrentStepClock()) {}

CFrame2Columns::~CFrame2Columns()
{
    ReleaseHandle();
    // The link is cleared only while it still points to this frame, so that another frame
    // registered with the document in the meantime keeps its link.
    if (m_pDoc2In1 && m_pDoc2In1->m_pFrame == this)
        m_pDoc2In1->m_pFrame = nullptr;
}

void CFrame2Columns::SetStepClock(CSplitterSteps::Clock clock)
{
    StepClock() = std::move(clock);
}

void CFrame2Columns::SetDrivesMenuHandler(DrivesMenuHandler handler)
{
    DrivesMenuHandlerSlot() = std::move(handler);
}

bool CFrame2Columns::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A CN_COMMAND with extra data or handler info does not count as an execution here and keeps
    // its ID, and so do the update requests for menus and buttons. An actual execution goes
    // through TranslateFKeyCommand before it is routed.
    const bool executes = nCode == CN_COMMAND && !pExtra && !pHandlerInfo;
    if (executes || (nCode != CN_COMMAND && nCode != CN_UPDATE_COMMAND_UI))
        nID = TranslateFKeyCommand(nID);
    return CMDIChildWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

bool CFrame2Columns::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    auto* splitter = new CSplitterWndEx(this);
    m_wndSplitter = splitter;
    setCentralWidget(splitter);
    if (!pContext)
        return false;

    CDocument* contextDoc = pContext->m_pCurrentDoc;
    // The two-panel document may come directly or as the owner of a search result document. With
    // neither, m_pDoc2In1 stays null and both columns show the context's own document.
    m_pDoc2In1 = dynamic_cast<CDocSearchResults2In1*>(contextDoc);
    if (!m_pDoc2In1)
        if (auto* results = dynamic_cast<CDocSearchResults*>(contextDoc))
            m_pDoc2In1 = results->m_pOwnerDocument;
    if (m_pDoc2In1)
        m_pDoc2In1->m_pFrame = this;

    CDocument* docs[2] = {contextDoc, contextDoc};
    if (m_pDoc2In1)
    {
        docs[0] = m_pDoc2In1->GetLeftDocument();
        docs[1] = m_pDoc2In1->GetRightDocument();
    }
    bool made = true;
    for (int column = 0; column < 2 && made; ++column)
    {
        // CreateView reads the document from the context, so each column's document is put there
        // for its turn. The first view that cannot be made ends the loop.
        pContext->m_pCurrentDoc = docs[column];
        CWnd* wnd = CreateView(pContext, AFX_IDW_PANE_FIRST + column);
        auto* view = dynamic_cast<CView*>(wnd);
        made = view != nullptr;
        if (made)
        {
            m_pPanes[column] = view;
            splitter->AddColumn(view);
        }
    }
    // The context belongs to the caller, so its document is put back on failure as well as on
    // success.
    pContext->m_pCurrentDoc = contextDoc;
    if (!made)
        return false;

    SetActiveView(m_pPanes[0], false);
    double* weights = splitter->GetWeights();
    // The window opens with the left panel at full width and the right one collapsed: with 800 to
    // share, the columns get 800 and 0.
    weights[0] = 1.0;
    weights[1] = 0.0;
    splitter->LayoutByWeights();
    m_bClientCreated = true;
    return true;
}

void CFrame2Columns::OnClose()
{
    // The panels' documents belong to the two-panel document: closing the
    // window closes that one, which closes them and this frame.
    if (CDocSearchResults2In1* doc = m_pDoc2In1)
    {
        // A refusal from the document leaves the window open.
        if (!doc->CanCloseFrame(this))
            return;
        doc->OnCloseDocument();
        return;
    }
    CMDIChildWnd::OnClose();
}

void CFrame2Columns::OnDestroy()
{
    if (m_pDoc2In1 && m_pDoc2In1->m_pFrame == this)
        m_pDoc2In1->m_pFrame = nullptr;
    // With the pointer cleared, the destructor no longer reaches for a document that may be gone
    // by then.
    m_pDoc2In1 = nullptr;
    CMDIChildWnd::OnDestroy();
}

// An empty handler still counts as handling the command, so its routing ends here.
void CFrame2Columns::OnIgnoredCommand(UINT) {}

// Gives direct access to the splitter's weights; a change shows only after the next layout, for
// example through RelayoutSplitter.
double* CFrame2Columns::GetPaneShares()
{
    return m_wndSplitter ? m_wndSplitter->GetWeights() : nullptr;
}

void CFrame2Columns::RelayoutSplitter()
{
    if (!m_wndSplitter)
        return;
    // The former value is restored rather than false, so a call made during another layout leaves
    // the flag set for the outer one.
    const bool saved = m_bInLayout;
    m_bInLayout = true;
    m_wndSplitter->LayoutByWeights();
    m_bInLayout = saved;
}

// An index other than 0 or 1 gives null; OnSwitchPanel relies on this when it passes -1.
CView* CFrame2Columns::GetPane(int column) const
{
    return column == 0 || column == 1 ? m_pPanes[column].data() : nullptr;
}

CViewPicturesList* CFrame2Columns::GetPanel(int column) const
{
    return dynamic_cast<CViewPicturesList*>(GetPane(column));
}

int CFrame2Columns::PanelClientWidth(CView* view) const
{
    return view ? view->width() : 0;
}

void CFrame2Columns::Activate(CView* view)
{
    if (!view)
        return;
    SetActiveView(view);
    view->SetFocus();
}

void CFrame2Columns::MoveSplitter(bool left)
{
    if (!m_wndSplitter || m_wndSplitter->GetColumnCount() < 2)
        return;
    int widths[2] = {m_wndSplitter->GetColumnWidth(0), m_wndSplitter->GetColumnWidth(1)};
    // The step object works out the new widths in the local array; the splitter is touched only
    // when it reports a move, and SetColumnWidths then updates the weights too.
    const int moved =
        left ? m_steps.MoveLeft(widths[0], widths[1]) : m_steps.MoveRight(widths[0], widths[1]);
    if (moved)
        m_wndSplitter->SetColumnWidths(widths[0], widths[1]);
}

void CFrame2Columns::OnMoveSplitterLeft()
{
    MoveSplitter(true);
}

void CFrame2Columns::OnMoveSplitterRight()
{
    MoveSplitter(false);
}

// Enlarges the panel to the full width or, if it already has that or is collapsed, returns to the
// saved weights. In a splitter 800 wide with a bar of 5, a column of 400 is enlarged, since 405 is
// below 800; one of 795 is not, since 800 is not below 800. Both toggles share one pair of saved
// weights.
void CFrame2Columns::TogglePanelOnly(int column)
{
    CView* panel = GetPane(column);
    if (!panel || !m_wndSplitter)
        return;
    SetActiveView(panel);
    double* weights = m_wndSplitter->GetWeights();
    const int width = m_wndSplitter->GetColumnWidth(column);
    if (width > 0 && width + m_wndSplitter->GetBarWidth() < m_wndSplitter->width())
    {
        // Saved before they are overwritten, as these are the proportions the next toggle brings
        // back.
        m_dSavedColumnWeight[0] = weights[0];
        m_dSavedColumnWeight[1] = weights[1];
        weights[column] = 1.0;
        weights[1 - column] = 0.0;
    }
    else
    {
        weights[0] = m_dSavedColumnWeight[0];
        weights[1] = m_dSavedColumnWeight[1];
    }
    RelayoutSplitter();
    panel->SetFocus();
}

void CFrame2Columns::OnToggleRightPanelOnly()
{
    TogglePanelOnly(1);
}

void CFrame2Columns::OnWindowSplit()
{
    if (!m_wndSplitter)
        return;
    double* weights = m_wndSplitter->GetWeights();
    weights[0] = weights[1] = 0.5;
    RelayoutSplitter();
}

void CFrame2Columns::OnToggleLeftPanelOnly()
{
    TogglePanelOnly(0);
}

void CFrame2Columns::OnSwitchPanel()
{
    CView* active = GetActiveView();
    // When neither panel is active, next stays -1, GetPane returns null and nothing changes.
    int next = -1;
    if (active && active == GetPane(0))
        next = 1;
    else if (active && active == GetPane(1))
        next = 0;
    CView* panel = GetPane(next);
    if (!panel)
        return;
    SetActiveView(panel);
    if (m_wndSplitter && PanelClientWidth(panel) <= 1)
    {
        // A collapsed panel switched to takes the whole width.
        double* weights = m_wndSplitter->GetWeights();
        weights[next] = 1.0;
        weights[1 - next] = 0.0;
        RelayoutSplitter();
    }
    panel->SetFocus();
}

// Takes the preferred panel if it is wider than 1, then the fallback whatever its width, then the
// active view. OnDrivesMenu passes two nulls and so gets the active view. A view that is not a
// CViewPicturesList is passed over at each stage, and without a match nothing happens.
void CFrame2Columns::ShowDrivesMenuFor(CView* preferred, CView* fallback)
{
    CView* previous = GetActiveView();
    CViewPicturesList* chosen = nullptr;
    if (auto* panel = dynamic_cast<CViewPicturesList*>(preferred);
        panel && PanelClientWidth(panel) > 1)
        chosen = panel;
    else if (auto* other = dynamic_cast<CViewPicturesList*>(fallback))
        chosen = other;
    else
        chosen = dynamic_cast<CViewPicturesList*>(previous);
    if (!chosen)
        return;
    SetActiveView(chosen);
    if (const DrivesMenuHandler& handler = DrivesMenuHandlerSlot())
        handler(chosen, dynamic_cast<CViewPicturesList*>(previous), false);
    else if (chosen->Seams().showDrivesMenu)
        chosen->Seams().showDrivesMenu();
    // Choosing the panel made it active, so the view that was active before gets its activation
    // and focus back.
    Activate(previous);
}

void CFrame2Columns::OnDrivesMenu()
{
    ShowDrivesMenuFor(nullptr, nullptr);
}

void CFrame2Columns::OnDrivesMenuLeft()
{
    ShowDrivesMenuFor(GetPane(0), GetPane(1));
}

void CFrame2Columns::OnDrivesMenuRight()
{
    ShowDrivesMenuFor(GetPane(1), GetPane(0));
}

void CFrame2Columns::OnOpenFocusedFolderInOtherPanel()
{
    CView* previous = GetActiveView();
    // The target is the left panel only when the right one is active; in every other case, even
    // with no active view, it is the right one. The source is then the opposite panel, which need
    // only be an IFilePanel, while the target has to be a CViewPicturesList.
    CView* other = previous && previous == GetPane(1) ? GetPane(0) : GetPane(1);
    CView* active = other == GetPane(0) ? GetPane(1) : GetPane(0);
    auto* source = dynamic_cast<IFilePanel*>(active);
    auto* target = dynamic_cast<CViewPicturesList*>(other);
    if (!source || !target)
        return;
    const WString folder = GetPathFolder(source->GetFocusedItemPath());
    // An empty folder path skips the navigation, but the focus is still put back below.
    if (!folder.empty())
    {
        SetActiveView(target);
        target->NavigateTo(folder);
    }
    Activate(previous ? previous : active);
}

// Gives the active column a view of another class on the same document. It returns false when
// neither column is active, the class is null or the view cannot be made. The class comparison is
// exact, unlike the casts in the update handlers, which accept derived classes too.
bool CFrame2Columns::ReplaceActiveColumnView(const CRuntimeClass* viewClass)
{
    CView* active = GetActiveView();
    const int column = active && active == GetPane(0) ? 0 : active && active == GetPane(1) ? 1 : -1;
    if (column < 0 || !viewClass || !m_wndSplitter)
        return false;
    // The column already shows that view: nothing to make again.
    if (active->GetRuntimeClass() == viewClass)
        return true;
    CCreateContext context;
    context.m_pNewViewClass = viewClass;
    context.m_pCurrentDoc = active->GetDocument();
    context.m_pCurrentFrame = this;
    // The new view joins the document before the old one leaves it, so the
    // document never finds itself without views (which would close it).
    auto* view = dynamic_cast<CView*>(CreateView(&context, AFX_IDW_PANE_FIRST + column));
    if (!view)
        return false;
    QWidget* oldColumn = m_wndSplitter->ReplaceColumn(column, view);
    // The pane slot and the active view both move to the new view before the old one is destroyed,
    // so the frame does not go on pointing to a destroyed view.
    m_pPanes[column] = view;
    SetActiveView(view, false);
    active->DestroyWindow();
    if (oldColumn)
        oldColumn->deleteLater();
    // The frame's own initial update reaches only views that exist at that time; one made later
    // has to be sent the message itself.
    view->SendMessage(WM_INITIALUPDATE, 0, 0);
    RelayoutSplitter();
    Activate(view);
    return true;
}

void CFrame2Columns::OnShowFolderTree()
{
    ReplaceActiveColumnView(CRuntimeClass::FromName("CGUI_ExplorerTree"));
}

void CFrame2Columns::OnShowFileList()
{
    ReplaceActiveColumnView(RUNTIME_CLASS(CViewPicturesList));
}

void CFrame2Columns::OnUpdateShowFolderTree(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(dynamic_cast<CGUI_ExplorerTree*>(GetActiveView()) != nullptr);
}

void CFrame2Columns::OnUpdateShowFileList(CCmdUI* pCmdUI)
{
    pCmdUI->SetRadio(dynamic_cast<CViewPicturesList*>(GetActiveView()) != nullptr);
}

bool CFrame2Columns::event(QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ShortcutOverride)
    {
        // Qt sends ShortcutOverride before it runs a shortcut, and accepting it turns the key into
        // an ordinary key press. The search climbs from the focused widget towards this frame, so
        // a console counts even when one of its child widgets holds the focus.
        for (QWidget* widget = QApplication::focusWidget(); widget && widget != this;
             widget = widget->parentWidget())
        {
            if (dynamic_cast<IConsolePaneView*>(widget))
            {
                // Accepted, the key goes to the console as typed.
                pEvent->accept();
                return true;
            }
        }
    }
    return CMDIChildWnd::event(pEvent);
}
