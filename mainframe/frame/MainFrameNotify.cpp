// The main window's side of the program's requests: the WM_NOTIFY codes
// 1124..1171, the job progress pane and the relay of the workers' progress,
// system commands, the key filter of the bar combos, and the window, pane
// and tool commands.
#include "mainframe/frame/MainFrame.h"

#include "app/core/AutostartShortcut.h"
#include "app/core/ProgramOptions.h"
#include "app/ui/GlobalHotKey.h"
#include "app/ui/PaneViewInterfaces.h"
#include "app/ui/SetupDialogs.h"
#include "app/ui/Taskbar.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/MainWndProgMonitor.h"
#include "platform/CommandIds.h"
#include "mainframe/commands/FunctionKeys.h"
#include "mainframe/config/IndexProgressMonitor.h"
#include "mainframe/config/JobCommandRules.h"
#include "mainframe/config/KestrinConfig.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/ViewFindFile.h"
#include "platform/Ids.h"
#include "platform/ui/CmdUI.h"
#include "platform/ui/DocManager.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/Document.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStatusBar>
#include <QWindowStateChangeEvent>

namespace
{
constexpr WChar kAssertSource[] = u"MainFrm";
constexpr int kJobProgressPaneWidth = 150;
constexpr int kJobProgressRange = 5000;

// The Win32 values. Their low four bits are zero, which lets OnSysCommand mask a command with
// 0xFFF0 before it is compared.
constexpr UINT SC_MINIMIZE = 0xF020;
constexpr UINT SC_MAXIMIZE = 0xF030;
constexpr UINT SC_RESTORE = 0xF120;
constexpr UINT SC_CLOSE = 0xF060;

// While set, this function answers IsTrayIconShown in place of the tray host.
bool (*g_trayProbe)() = nullptr;

// What a notification carries in place of the message's wParam: a value or
// a text. A missing or foreign payload is no value and no text.
bool PayloadValue(NMHDR* header, WPARAM& value)
{
    // The types are tried in turn and the first match is widened to WPARAM: a bool true gives 1,
    // an int of -1 gives the largest WPARAM. Without a match the caller's value is left untouched.
    if (const auto* w = GetNotifyPayload<WPARAM>(header))
        value = *w;
    else if (const auto* i = GetNotifyPayload<int>(header))
        value = WPARAM(*i);
    else if (const auto* b = GetNotifyPayload<bool>(header))
        value = *b ? 1 : 0;
    else if (const auto* u = GetNotifyPayload<UINT>(header))
        value = *u;
    else
        return false;
    return true;
}

// For requests where a missing payload means the same as 0.
WPARAM PayloadValueOr0(NMHDR* header)
{
    WPARAM value = 0;
    PayloadValue(header, value);
    return value;
}

// The result is borrowed. It points either into the sender's payload or at a copy kept per thread,
// which the next character-pointer payload on that thread overwrites, so it must not be stored.
const WString* PayloadText(NMHDR* header)
{
    if (const auto* text = GetNotifyPayload<WString>(header))
        return text;
    if (const auto* p = GetNotifyPayload<const WChar*>(header))
    {
        thread_local WString copy;
        // A string cannot be assigned from a null pointer, so a null one is reported as no text.
        if (!*p)
            return nullptr;
        copy = *p;
        return &copy;
    }
    return nullptr;
}

// A pane that does not exist counts as closed.
bool IsPaneClosed(const CDockingPane* pPane)
{
    // An existing pane is closed only when its dock is hidden. An auto-hide pane counts as open
    // even while it is tucked away, so callers that need it on screen must ask IsVisible as well.
    return !pPane || (!pPane->m_bAutoHide && pPane->m_pDock && pPane->m_pDock->isHidden());
}

template <class I> I* PaneViewAs(CView* view)
{
    return view ? dynamic_cast<I*>(view) : nullptr;
}

// 1137..1140 stand for themselves only when sent plainly.
bool IsPlainRequest(NMHDR* header)
{
    return header->idFrom == 0 && PayloadValueOr0(header) == 0;
}
} // namespace

// Handles the codes 1124..1171 and leaves others, or a null header, to the base class. Most of the
// work is in the gaveAnswer lambda, while the codes that may still go to the base class are
// settled in the switch after it.
bool CMainFrame::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header || header->code < 1124 || header->code > 1171)
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    LRESULT answer = 0;
    // Returns true when the code has an answer for the sender, which is then in answer. False
    // means the request was handled but the sender's result is to stay as it was.
    auto gaveAnswer = [&]() -> bool
    {
        switch (header->code)
        {
        case 1124:
        {
            const WPARAM value = PayloadValueOr0(header);
            if (value > 4)
                ReportAssertion(u"0 <= nUseDocumentPane && nUseDocumentPane <= 4", kAssertSource,
                                141);
            m_nUseDocumentPane = BYTE(value);
            return false;
        }
        case 1125:
            // The answer is 1 only when the dialog was closed with OK.
            answer = ShowOptionsDialog(PayloadValueOr0(header) != 0) ? 1 : 0;
            return true;
        case 1126:
            FillPathHistoryCombo(0);
            // A plain request only refills the combo; a nonzero value also refreshes from the
            // project and moves the console along.
            if (PayloadValueOr0(header))
            {
                SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_REFRESH_FROM_PROJECT), 0), 0);
                SyncConsoleFolder();
            }
            return false;
        case 1127:
            if (const WString* text = PayloadText(header))
            {
                SetProjectFromText(*text, 0);
                // The sender asks for the refresh through idFrom, since the payload is taken up by
                // the text. The answer is 1 even when no text came.
                if (header->idFrom)
                    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_REFRESH), 0), 0);
            }
            answer = 1;
            return true;
        case 1128:
            FillSearchHistoryCombo();
            return false;
        case 1129:
            if (const WString* text = PayloadText(header))
                ShowFolderAsProject(*text);
            return false;
        case 1130:
            if (const WString* text = PayloadText(header); text && m_wndSearchCombo)
                m_wndSearchCombo->setEditText(QString::fromStdU16String(*text));
            return false;
        case 1131:
            ShowJobProgressPane();
            return false;
        case 1132:
        {
            // The flag comes either inside a jobs payload or as a plain value. Nonzero takes the
            // progress pane down even while a job is running.
            WPARAM flag = 0;
            if (const auto* jobs = GetNotifyPayload<JobsNotifyPayload>(header))
                flag = jobs->flag;
            else
                flag = PayloadValueOr0(header);
            UpdateJobProgressPane(flag != 0);
            return false;
        }
        case 1133:
            return false;
        case 1134:
            if (const WString* text = PayloadText(header))
            {
                auto* viewer = PaneViewAs<IDocumentFileViewer>(GetDocumentPaneViewer());
                // A closed document pane is not opened for this; the file is then not loaded at
                // all.
                if (viewer && !IsPaneClosed(FindPane(ID_PANE_DOCUMENT)))
                    viewer->OpenFile(*text, false);
            }
            return false;
        case 1135:
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_REFRESH), 0), 0);
            return false;
        case 1136:
            ApplyInterfaceLanguage(PayloadValueOr0(header) != 0);
            return false;
        case 1141:
            if (const WString* text = PayloadText(header))
            {
                // The panel to search is the one worked in before the
                // search box took the focus.
                CView* panel = GetSearchBarTarget();
                // The text becomes the stored search's text; its file types
                // stay (a search string with no text part is types alone).
                CProgramOptions& options = CProgramOptions::GetInstance();
                const WString stored = options.m_strSearchString;
                // The part before ":/" is kept as the file types: "*.cpp:/main" gives "*.cpp".
                // Without that mark find returns npos, and substr then takes the whole string.
                options.SetSearchString(stored.substr(0, stored.find(u":/")), *text);
                SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_EDIT_FIND_AND_REPLACE_QUICK_FIND), 0),
                            LPARAM(m_hWnd));
                // The panel was picked before the command above, so a focus moved by that command
                // does not change where the search runs.
                RunSearchBarSearch(*text, panel);
            }
            return false;
        case 1142:
            SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_TOOLS_SEARCH_PROJECT_INDEX_START), 0), 0);
            return false;
        case 1143:
            RetranslateInterface();
            return false;
        case 1144:
            RebuildMenusAndSpecialBars();
            return false;
        case 1145:
            if (const WString* text = PayloadText(header))
                PasteToConsole(*text);
            return false;
        case 1146:
            if (CDockingPane* pane = FindPane(ID_PANE_CONSOLE))
            {
                // Shown before its view is asked for, because a pane makes its view when it is
                // first shown.
                m_paneManager->ShowPane(pane);
                if (CView* view = GetConsolePaneView())
                    view->SetFocus();
            }
            return false;
        case 1147:
            ApplyGripperSetting();
            return false;
        case 1148:
            ApplyFlatBarSetting();
            return false;
        case 1149:
            ApplyPaintTheme();
            return false;
        case 1150:
            ApplyDockingPaneTheme();
            return false;
        case 1151:
        case 1152:
            LoadSkin();
            RefreshAppearance();
            return false;
        case 1153:
            // The active view and the console pane may be two different consoles, so both are
            // asked to refresh.
            if (auto* console = PaneViewAs<IConsoleFolderView>(GetActiveViewAnywhere()))
                console->RefreshNow();
            if (auto* console = PaneViewAs<IConsoleFolderView>(GetConsolePaneView()))
                console->RefreshNow();
            ApplyListColors();
            RefreshAppearance();
            return false;
        case 1154:
        {
            CView* view = GetActiveViewAnywhere();
            // The find pane's own view is no view for its dialog to work
            // for: the view worked in before it is the active window's.
            CWnd* sender = header->hwndFrom ? CWnd::FromHandle(header->hwndFrom) : nullptr;
            QWidget* asker = sender ? sender->GetWidget() : nullptr;
            QWidget* shown = view ? view->GetWidget() : nullptr;
            // The sender counts as part of the view when it is the view's own widget or lies
            // inside it.
            if (asker && shown && (shown == asker || shown->isAncestorOf(asker)))
            {
                CMDIChildWnd* child = MDIGetActive();
                // With no child window open the answer becomes 0, so the sender must be ready for
                // no view.
                view = child ? child->GetActiveView() : nullptr;
            }
            answer = LRESULT(view);
            return true;
        }
        case 1155:
            // The style numbers do not follow the order of the codes: 1155, 1156, 1157 and 1158
            // ask for 0, 2, 1 and 3.
            RequestFindDialogStyle(0);
            return false;
        case 1156:
            RequestFindDialogStyle(2);
            return false;
        case 1157:
            RequestFindDialogStyle(1);
            return false;
        case 1158:
            RequestFindDialogStyle(3);
            return false;
        case 1159:
            // The payload is the pane's ID. With bByCommand false, TogglePane only puts a pane
            // away and does not bring a closed one up.
            TogglePane(UINT(PayloadValueOr0(header)), false);
            return false;
        case 1160:
        case 1161:
            // Both codes set the text; only 1161 starts the search too.
            if (const WString* text = PayloadText(header))
                SetFindText(*text, header->hwndFrom, header->code == 1161);
            return false;
        case 1162:
            if (IFindDialogControl* dialog = GetFindDialogControl())
            {
                // The handle may belong to a window that has gone since; the dialog then keeps the
                // target it has.
                if (header->hwndFrom && ::IsWindow(header->hwndFrom))
                    dialog->SetTargetWindow(header->hwndFrom);
                if (auto* find = dynamic_cast<IFindFileDialog*>(dialog))
                    find->OnFind();
            }
            return false;
        case 1164:
            FindUpwards(header->hwndFrom);
            return false;
        case 1165:
            RestoreFindDialogFocus();
            return false;
        case 1166:
            answer = m_bMinimizedBySysCommand ? 1 : 0;
            return true;
        case 1167:
            FlashMainWindow();
            return false;
        case 1168:
            SetTaskbarProgressState(PayloadValueOr0(header));
            return false;
        case 1169:
            // Linux desktops share no taskbar progress: nothing to tell.
            return false;
        case 1170:
            answer = m_bLayoutSwitching ? 1 : 0;
            return true;
        case 1171:
            answer = m_bFullScreen ? 1 : 0;
            return true;
        default: // 1137..1140 and 1163 are settled before
            return false;
        }
    };
    // These codes are settled before the lambda runs because they can end in the base class.
    // 1137..1140 do so when they carry an ID or a nonzero value, 1163 in each case.
    switch (header->code)
    {
    case 1137:
    case 1138:
    case 1139:
    case 1140:
        if (!IsPlainRequest(header))
            return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
        if (header->code == 1137)
            ApplySearchBarText();
        else if (header->code == 1138)
            ProjectHistoryForward();
        else if (header->code == 1139)
            ProjectHistoryBack();
        else
            ProjectUpOneLevel();
        return true;
    case 1163:
        return CMDIFrameWnd::OnNotify(wParam, lParam, pResult);
    default:
        break;
    }
    // The lambda must run even when the sender gave no place for the result, so it stands first in
    // the condition.
    if (gaveAnswer() && pResult)
        *pResult = answer;
    return true;
}

// ------------------------------------------------------------ job progress

bool CMainFrame::HasJobProgressPane() const
{
    // The parent is compared as well, since UpdateJobProgressPane hands the bar back to the frame
    // when its pane goes.
    return m_wndJobProgressPane && m_wndJobProgress &&
           m_wndJobProgress->parentWidget() == m_wndJobProgressPane;
}

// The forced update takes down a pane left from an earlier job, so there is no second one beside
// it. The progress bar itself is reused and starts again from 0.
void CMainFrame::ShowJobProgressPane()
{
    UpdateJobProgressPane(true);
    if (!m_wndStatusBar || !m_wndJobProgress)
        return;
    // The pane: a borderless slot after the last indicator holding the bar.
    auto* pane = new QWidget(m_wndStatusBar);
    pane->setObjectName(QString::number(ID_INDICATOR_JOB_PROGRESS));
    pane->setFixedWidth(kJobProgressPaneWidth);
    m_wndStatusBar->addPermanentWidget(pane);
    m_wndJobProgressPane = pane;
    // The lookup by name confirms that the new pane is the one found under the indicator's ID.
    if (m_wndStatusBar->findChild<QWidget*>(QString::number(ID_INDICATOR_JOB_PROGRESS),
                                            Qt::FindDirectChildrenOnly) != pane)
        ReportAssertion(u"nIndex != -1", kAssertSource, 3662);
    m_wndJobProgress->setParent(pane);
    m_wndJobProgress->setTextVisible(false);
    m_wndJobProgress->setGeometry(pane->rect());
    m_wndJobProgress->setFixedWidth(kJobProgressPaneWidth);
    m_wndJobProgress->setRange(0, kJobProgressRange);
    m_wndJobProgress->setValue(0);
    // Qt hides a widget when its parent changes, so the bar must be shown again after the move.
    m_wndJobProgress->show();
    pane->setMinimumHeight(m_wndJobProgress->sizeHint().height());
    pane->show();
    m_wndStatusBar->repaint();
}

// Removes the pane once no job runs, or at once when forced, and returns whether a job is running.
// OnUpdateJobStop calls it without force, so it has to be cheap and harmless when there is no
// pane.
bool CMainFrame::UpdateJobProgressPane(bool bForce)
{
    const bool running = IsJobRunning();
    if ((!running || bForce) && m_wndJobProgressPane && m_wndStatusBar)
    {
        // The bar outlives its pane: the monitor keeps it as a listener.
        if (m_wndJobProgress)
        {
            m_wndJobProgress->hide();
            // Must come before the delete below: a Qt widget deletes its children, and the bar
            // would go with the pane.
            m_wndJobProgress->setParent(this);
        }
        m_wndStatusBar->removeWidget(m_wndJobProgressPane);
        // Deleted at once and not with deleteLater, because ShowJobProgressPane looks up its new
        // pane by the same object name right after this call.
        delete m_wndJobProgressPane.data();
        m_wndStatusBar->repaint();
    }
    return running;
}

// The finished threads are freed before the notice goes out, so whoever answers it no longer meets
// them.
void CMainFrame::OnThreadsFinished()
{
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.FreeFinishedThreads();
    jobs.NotifyThreadsUpdated(true);
}

// Each report goes on as it came: the value travels in the message.
LRESULT CMainFrame::OnProgressPercent(WPARAM wParam, LPARAM)
{
    GetProgressMonitor(nullptr).SetPercent(BYTE(wParam));
    return 0;
}

LRESULT CMainFrame::OnProgressStep(WPARAM, LPARAM)
{
    GetProgressMonitor(nullptr).Step();
    return 0;
}

LRESULT CMainFrame::OnProgressDone(WPARAM wParam, LPARAM)
{
    GetProgressMonitor(nullptr).SetDone(uint64_t(wParam));
    return 0;
}

LRESULT CMainFrame::OnProgressRange(WPARAM wParam, LPARAM lParam)
{
    GetProgressMonitor(nullptr).SetRange(uint64_t(wParam), uint64_t(lParam));
    return 0;
}

// ------------------------------------------------------ panes and dialogs

IFindDialogControl* CMainFrame::GetFindDialogControl() const
{
    // The dialog is reached through the find pane's view, and the result is null when the view is
    // missing or is of another kind, or when its dialog lacks the interface. Callers have to test
    // it.
    auto* view = dynamic_cast<CViewFindFile*>(GetFindFileView());
    return view ? dynamic_cast<IFindDialogControl*>(view->GetDialog()) : nullptr;
}

void CMainFrame::RequestFindDialogStyle(int nStyle)
{
    IFindDialogControl* dialog = GetFindDialogControl();
    // A style already in use is not requested again.
    if (dialog && dialog->GetLayoutStyle() != nStyle)
        dialog->RequestLayoutStyle(nStyle);
}

void CMainFrame::RestoreFindDialogFocus()
{
    CDockingPane* pane = FindPane(ID_PANE_SIMPLE_SEARCH);
    // A pane that is closed or tucked away must not draw the focus to a dialog the user cannot
    // see.
    if (IsPaneClosed(pane) || !pane->IsVisible())
        return;
    if (IFindDialogControl* dialog = GetFindDialogControl())
        dialog->RestoreFocus();
}

void CMainFrame::SetFindText(const WString& text, HWND hTarget, bool bStart)
{
    IFindDialogControl* dialog = GetFindDialogControl();
    if (!dialog)
        return;
    // The target is set before the text and the search, so that OnFind works on the right window.
    // A null or dead handle leaves the current target in place.
    if (hTarget && ::IsWindow(hTarget))
        dialog->SetTargetWindow(hTarget);
    dialog->SetFindText(text);
    // Starting a search needs the second interface; a dialog without it gets the text and nothing
    // more.
    if (bStart)
        if (auto* find = dynamic_cast<IFindFileDialog*>(dialog))
            find->OnFind();
}

void CMainFrame::FindUpwards(HWND hTarget)
{
    IFindDialogControl* dialog = GetFindDialogControl();
    if (!dialog)
        return;
    if (hTarget && ::IsWindow(hTarget))
        dialog->SetTargetWindow(hTarget);
    // The direction is turned for this one search and then put back, so the user's own setting
    // survives.
    const bool wasUp = dialog->GetSearchUp();
    dialog->SetSearchUp(true);
    if (auto* find = dynamic_cast<IFindFileDialog*>(dialog))
        find->OnFind();
    dialog->SetSearchUp(wasUp);
}

void CMainFrame::PasteToConsole(const WString& text)
{
    if (auto* console = PaneViewAs<IConsoleFolderView>(GetConsolePaneView()))
        console->PasteText(text);
}

WString CMainFrame::GetActiveResultsFolders()
{
    auto* doc = dynamic_cast<IResultsFoldersDocument*>(GetActiveResultsDocument());
    if (!doc)
        return {};
    WString joined;
    for (const WString& folder : doc->GetFolders())
    {
        // The separator goes in only once there is text before it: "/a" and "/b" give "/a;/b", and
        // a single folder stands alone.
        if (!joined.empty())
            joined += u';';
        joined += folder;
    }
    return joined;
}

void CMainFrame::SyncConsoleFolder()
{
    auto* console = PaneViewAs<IConsoleFolderView>(GetConsolePaneView());
    if (!console)
        return;
    const WString folders = GetActiveResultsFolders();
    // With no results document, or one without folders, the console stays where it is.
    if (!folders.empty())
        console->SetConsoleDirectory(folders);
}

// Runs the options dialog on a working copy and, after OK, takes the copy over and applies it part
// by part. Cancel, or a dialog that cannot be made, returns false and leaves the settings alone.
bool CMainFrame::ShowOptionsDialog(bool bFlag)
{
    std::unique_ptr<CDialog> dialog(
        CreateObjectAs<CDialog>(CRuntimeClass::FromName("CToolsOptions")));
    auto* tools = dynamic_cast<IToolsOptionsDialog*>(dialog.get());
    if (!tools)
        return false;
    dialog->setParent(this, dialog->windowFlags());
    CProgramOptions& options = CProgramOptions::GetInstance();
    tools->SetSearchOnly(bFlag);
    tools->GetWorkingOptions().CopyFrom(options);
    if (dialog->DoModal() != IDOK)
        return false;
    // Has to be worked out before the copy below, which overwrites the old language.
    const bool languageChanged = IsInterfaceLanguageChanged(
        options.m_strInterfaceLanguage, tools->GetWorkingOptions().m_strInterfaceLanguage);
    // The working options belong to the dialog, so they are copied out before it is destroyed.
    // From here on only the program's own options are read.
    options.CopyFrom(tools->GetWorkingOptions());
    dialog.reset();
    // Done after the copy, so that the new filter map is the one applied here and handed on with
    // the index and classificator parameters.
    ApplyExtFilterMap(options.m_mapSearchExtFilter);
    CopyCommonExtFilter(options.m_bSearchUseCommonExtFilter, options.m_mapSearchExtFilter,
                        options.GetIndexParams().m_mapExtFilter,
                        options.GetClassificatorParams().m_mapExtFilter);
    if (languageChanged)
    {
        ApplyInterfaceLanguage(true);
        RetranslateInterface();
    }
    // Runs even when the language is the same, because the menus also depend on the external
    // programs in the options.
    RebuildMenusAndSpecialBars();
    // "Minimize to tray" may have been turned on or off.
    UpdateTrayIcon();
    if (options.m_bAutoStart)
        CreateAutostartShortcut();
    else
        DeleteAutostartShortcut();
    // An emptied key leaves the grab as it was rather than falling back to
    // the default key behind the user's back.
    if (!options.m_strWinShortcut.empty())
        SetHotKeyFromSettings(m_hWnd);
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_APPLY_COLUMN_SETTINGS), 0), 0);
    // Saved last, after the new settings have been applied.
    SaveSettingsFile();
    return true;
}

void CMainFrame::RefreshAppearance()
{
    // Without a window handle there is nothing on screen to repaint.
    if (!m_hWnd)
        return;
    update();
    for (QToolBar* bar : m_vecBars)
        bar->update();
}

// Has three outcomes. An open docked pane is closed, whoever asks. A closed or auto-hide pane is
// shown with the focus when a command asks and the focus is not already in it. Otherwise it is put
// away and the focus returns to the frame.
void CMainFrame::TogglePane(UINT nPaneId, bool bByCommand)
{
    CDockingPane* pane = FindPane(nPaneId);
    if (!pane || !m_paneManager)
        return; // unknown panes: nothing to show or hide
    if (pane->m_bAutoHide || IsPaneClosed(pane))
    {
        // True when the user is working inside the pane's visible content; for an auto-hide pane
        // the command then means "put it away".
        const bool hasFocus = pane->m_pContent && pane->m_pContent->isVisible() &&
                              QApplication::focusWidget() &&
                              pane->m_pContent->isAncestorOf(QApplication::focusWidget());
        if (hasFocus || !bByCommand)
        {
            // Only the pane that is slid out can be collapsed, and it may be a different one.
            if (m_paneManager->GetSlidOutPane() == pane)
                m_paneManager->Collapse();
            setFocus();
            return;
        }
        m_paneManager->ShowPane(pane);
        // The focus goes to the view, or to the bare content widget when the pane has no view.
        if (CWnd* view = pane->GetView())
            view->SetFocus();
        else if (pane->m_pContent)
            pane->m_pContent->setFocus();
        return;
    }
    m_paneManager->ClosePane(pane);
}

namespace
{
// Commands and panes have separate IDs; 0 stands for a command that belongs to no pane.
UINT PaneOfToggleCommand(UINT nID)
{
    switch (nID)
    {
    case ID_VIEW_DISPLAY_PANEL_DOCUMENT:
        return ID_PANE_DOCUMENT;
    case ID_VIEW_DISPLAY_PANEL_FOLDERS_TREE:
        return ID_PANE_FOLDERS;
    case ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER:
        return ID_PANE_SIMPLE_SEARCH;
    case ID_VIEW_DISPLAY_PANEL_OUTPUT:
        return ID_PANE_OUTPUT;
    case ID_VIEW_DISPLAY_PANEL_CONSOLE:
        return ID_PANE_CONSOLE;
    default:
        return 0;
    }
}
} // namespace

// The output and console panes follow a simpler rule than TogglePane: the focus plays no part, and
// a visible pane is closed even in auto-hide mode.
void CMainFrame::OnTogglePaneCommand(UINT nID)
{
    const UINT paneId = PaneOfToggleCommand(nID);
    if (paneId != ID_PANE_OUTPUT && paneId != ID_PANE_CONSOLE)
    {
        TogglePane(paneId, true);
        return;
    }
    // Output and console: a hidden or closed pane comes up with the focus,
    // any other is closed.
    CDockingPane* pane = FindPane(paneId);
    if (!pane)
        return;
    // IsVisible is needed beside IsPaneClosed, which reports a tucked-away auto-hide pane as open;
    // that pane should come up here and not be closed.
    if (IsPaneClosed(pane) || !pane->IsVisible())
    {
        m_paneManager->ShowPane(pane);
        if (CWnd* view = pane->GetView())
            view->SetFocus();
        return;
    }
    m_paneManager->ClosePane(pane);
}

// The check mark follows IsPaneClosed, so an auto-hide pane stays checked while it is tucked away.
void CMainFrame::OnUpdateTogglePane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(IsPaneClosed(FindPane(PaneOfToggleCommand(pCmdUI->m_nID))) ? 0 : 1);
}

void CMainFrame::OnFindFile()
{
    // Goes through the pane's toggle command instead of calling TogglePane, so both ways share one
    // handler.
    SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_DISPLAY_PANEL_SIMPLE_FILTER), 0),
                LPARAM(m_hWnd));
}

// ------------------------------------------------------------- the window

void CMainFrame::OnMaximizeMainWindow()
{
    if (isMaximized())
        showNormal();
    else
        showMaximized();
}

void CMainFrame::OnUpdateMaximizeMainWindow(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(isMaximized() ? 1 : 0);
}

void CMainFrame::OnMoveOrResizeWindow(UINT nID)
{
    // Indexed by the distance from the group's first ID, which needs the four IDs to be
    // consecutive in the order left, right, up, down. Screen y grows downwards, so up is -1.
    static constexpr int kDx[] = {-1, 1, 0, 0};
    static constexpr int kDy[] = {0, 0, -1, 1};
    // geometry() and setGeometry() both leave out the window frame, so repeated steps do not drift
    // by its width.
    QRect frame = geometry();
    if (nID >= ID_WINDOW_HANDLE_MOVE_LEFT && nID <= ID_WINDOW_HANDLE_MOVE_DOWN)
        frame.translate(kDx[nID - ID_WINDOW_HANDLE_MOVE_LEFT],
                        kDy[nID - ID_WINDOW_HANDLE_MOVE_LEFT]);
    else if (nID >= ID_WINDOW_HANDLE_RESIZE_LEFT && nID <= ID_WINDOW_HANDLE_RESIZE_DOWN)
        frame.adjust(
            -kDx[nID - ID_WINDOW_HANDLE_RESIZE_LEFT], -kDy[nID - ID_WINDOW_HANDLE_RESIZE_LEFT],
            kDx[nID - ID_WINDOW_HANDLE_RESIZE_LEFT], kDy[nID - ID_WINDOW_HANDLE_RESIZE_LEFT]);
    else
        return;
    // A move shifts the window by one pixel. A resize moves two opposite edges by one each: right
    // gives adjust(-1, 0, 1, 0), two pixels wider about the same centre, and left makes it two
    // narrower.
    setGeometry(frame);
    repaint();
}

void CMainFrame::OnUpdateEnabled(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(true);
}

// ------------------------------------------------------------ tool commands

void CMainFrame::OnSaveAll()
{
    if (CWinApp* app = AfxGetApp())
        if (CDocManager* docs = app->m_pDocManager)
            docs->SaveAllModified();
}

// The command is enabled as soon as one modified document is found, and both loops stop there.
void CMainFrame::OnUpdateSaveAll(CCmdUI* pCmdUI)
{
    bool modified = false;
    CWinApp* app = AfxGetApp();
    CDocManager* docs = app ? app->m_pDocManager : nullptr;
    // Without a document manager the loop runs over an empty list and the command is greyed.
    for (CDocTemplate* docTemplate : docs ? docs->GetTemplates() : std::vector<CDocTemplate*>{})
    {
        POSITION pos = docTemplate->GetFirstDocPosition();
        // GetNextDoc moves pos forward, and a null pos ends the template's list.
        while (pos && !modified)
            if (CDocument* doc = docTemplate->GetNextDoc(pos))
                modified = doc->IsModified();
        if (modified)
            break;
    }
    pCmdUI->Enable(modified);
}

// Each command flips one modifier kept in StickyModifiers, from which OnUpdateStickyModifier reads
// the check mark back. Other IDs change nothing.
void CMainFrame::OnStickyModifier(UINT nID)
{
    if (nID == ID_STICKY_ALT)
        StickyModifiers::SetAlt(!StickyModifiers::GetAlt());
    else if (nID == ID_STICKY_CTRL)
        StickyModifiers::SetCtrl(!StickyModifiers::GetCtrl());
    else if (nID == ID_STICKY_SHIFT)
        StickyModifiers::SetShift(!StickyModifiers::GetShift());
}

void CMainFrame::OnUpdateStickyModifier(CCmdUI* pCmdUI)
{
    const UINT id = pCmdUI->m_nID;
    const bool set = id == ID_STICKY_ALT    ? StickyModifiers::GetAlt()
                     : id == ID_STICKY_CTRL ? StickyModifiers::GetCtrl()
                                            : StickyModifiers::GetShift();
    pCmdUI->Enable(true);
    pCmdUI->SetCheck(set ? 1 : 0);
}

// --------------------------------------------- system commands and keys

bool CMainFrame::IsTrayIconShown() const
{
    // The probe, when set, decides alone; the tray host is not asked.
    if (g_trayProbe)
        return g_trayProbe();
    return m_pTrayHost && m_pTrayHost->IsShown();
}

// Passing null returns the question to the tray host.
void CMainFrame::SetTrayIconProbe(bool (*probe)())
{
    g_trayProbe = probe;
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM)
{
    // The low four bits are no part of the command: 0xF032 becomes 0xF030, SC_MAXIMIZE.
    ApplySysCommand(nID & 0xFFF0, true);
}

// Carries out a system command, or only records one. With bDefault true the frame changes its own
// state; with false the window manager has already done so, and just the flags and a hide to the
// tray are left to do.
void CMainFrame::ApplySysCommand(UINT nCommand, bool bDefault)
{
    const bool minimise = nCommand == SC_MINIMIZE;
    // A window hidden without a tray icon could never be brought back: to
    // the tray only while the icon shows.
    if (minimise && CProgramOptions::GetInstance().m_bMinimizeInTray && IsTrayIconShown())
    {
        m_bInTray = 1;
        // Set around the calls that change the window's state, so that changeEvent does not take
        // the frame's own change for a new command.
        m_bInSysCommand = true;
        if (bDefault)
            showMinimized();
        hide();
        m_bInSysCommand = false;
        return;
    }
    // The answer to notification 1166. It is set before the return below, so the window manager's
    // buttons count too, and another command clears it.
    m_bMinimizedBySysCommand = minimise ? 1 : 0;
    // A state change the window manager made is no command of the user's:
    // the start-up's hidden start keeps its tray flag through it.
    if (!bDefault)
        return;
    m_bInTray = 0;
    m_bInSysCommand = true;
    switch (nCommand)
    {
    case SC_MINIMIZE:
        showMinimized();
        break;
    case SC_MAXIMIZE:
        showMaximized();
        break;
    case SC_RESTORE:
        showNormal();
        break;
    case SC_CLOSE:
        close();
        break;
    default:
        break;
    }
    m_bInSysCommand = false;
}

void CMainFrame::changeEvent(QEvent* pEvent)
{
    CMDIFrameWnd::changeEvent(pEvent);
    // Changes made by ApplySysCommand itself are skipped through m_bInSysCommand; what remains
    // came from outside it.
    if (pEvent->type() == QEvent::WindowStateChange && !m_bInSysCommand && m_hWnd)
    {
        // The window manager's buttons arrive here already done.
        const Qt::WindowStates now = windowState();
        const auto* change = static_cast<QWindowStateChangeEvent*>(pEvent);
        // Only the step into the minimised state counts, so a change of another state bit while
        // minimised is ignored. From minimised back to maximised the call is SC_MAXIMIZE, which
        // with false just clears the minimised flag.
        if ((now & Qt::WindowMinimized) && !(change->oldState() & Qt::WindowMinimized))
            ApplySysCommand(SC_MINIMIZE, false);
        else if (!(now & Qt::WindowMinimized))
            ApplySysCommand((now & Qt::WindowMaximized) ? SC_MAXIMIZE : SC_RESTORE, false);
    }
    else if (pEvent->type() == QEvent::ActivationChange && isActiveWindow() && m_hWnd)
    {
        if (CView* view = GetActiveViewAnywhere())
            view->update();
        update();
    }
}

// QComboBox::activated is sent for the user's choices and not for changes made in code, so filling
// a history list or setting the edit text does not reach these handlers. Each call adds
// connections, so a second call for the same combos would run the handlers twice.
void CMainFrame::ConnectBarCombos()
{
    if (m_wndSearchCombo)
        QObject::connect(m_wndSearchCombo.data(), &QComboBox::activated, this,
                         [this] { OnSearchComboSelChange(); });
    if (m_wndProjectCombo)
        QObject::connect(m_wndProjectCombo.data(), &QComboBox::activated, this,
                         [this] { OnProjectComboSelChange(); });
}

void CMainFrame::SetTaskbarProgressState(uint64_t state)
{
    ::SetTaskbarProgressState(int(state));
}
