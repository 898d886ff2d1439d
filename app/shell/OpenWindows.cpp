/*
 * Saves the main window's tabs as DocumentToLoad records and turns such records, or a single path,
 * back into windows. On closing, each tab's document is read into a record and the new list
 * replaces the one in CProgramOptions. On starting, PlanRestores makes plans from the records,
 * each plan opens its window through the document manager, and panels get their settings before
 * their folders are listed. Panel values lie in parallel vectors, left panel first, so collecting
 * and restoring must keep the same order.
 */
#include "app/shell/OpenWindows.h"

#include "app/core/AppStringTable.h"
#include "app/core/ProgramOptions.h"
#include "app/core/RestorePlan.h"
#include "app/ui/AppMainFrame.h"
#include "app/ui/VarkelDocManager.h"
#include "base/FolderText.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/CommandIds.h"
#include "platform/SystemErrors.h"
#include "platform/Utf8.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "viewers/ui/DocVarkelViewer.h"

namespace
{
constexpr UINT kActiveTabNotify = 1247;
constexpr UINT kShowsFolderNotify = 1129;
constexpr WChar kViewerMode[] = u"TextViewer";

// The folder a panel shows: the paths it lists (a ';' list for several),
// else the root of the result it holds.
WString PanelFolder(CDocSearchResults* list)
{
    // The paths "/a" and "/b" give "/a;/b". With no paths, the result's search paths are used and
    // one closing ';' is cut, so "/a;" becomes "/a"; with no result either, the answer is empty.
    WString folder;
    for (const WString& path : list->m_vecPaths)
    {
        if (!folder.empty())
            folder += u';';
        folder += path;
    }
    if (folder.empty() && list->m_pResult)
    {
        folder = list->m_pResult->GetSearchPaths();
        if (!folder.empty() && folder.back() == u';')
            folder.pop_back();
    }
    return folder;
}

bool HasView(CDocument* doc)
{
    return doc && !doc->GetViews().empty();
}

void CollectPanel(CDocSearchResults* list, DocumentToLoad& record)
{
    // The panel's view stores the columns as the user left them.
    SendCommandToDocViews(list, ID_SAVE_VIEW_COLUMNS);
    // Each push below adds one entry per panel, so one index reads the same panel in all these
    // vectors. Skipping one for the left panel would shift the right panel's value into its place.
    record.m_vecFolders.push_back(PanelFolder(list));
    record.m_vecMapColumns.push_back(list->GetColumns());
    record.m_vecMapColId2StrId.push_back(list->GetColumnOrder());
    record.m_vecInfoWndHeight.push_back(list->GetItemInfoPaneSize());
    record.m_vecInfoWndVisibility.push_back(list->GetColumnsVisibility());
    record.m_vecViewMode.push_back(list->GetViewMode());
    record.m_vecThumbSize.push_back(uint32_t(list->GetThumbnailSize()));
    // Tabs of both panels go into the same flat vectors and their map keys are not kept; the
    // caller notes where the second panel's tabs begin.
    for (const auto& [key, tab] : list->m_mapFolderTabs)
    {
        record.m_vecTabPermanentName.push_back(tab.m_nPermanentName != 0);
        record.m_vecTabName.push_back(tab.m_strTitle);
        record.m_vecTabPath.push_back(tab.m_strPath);
    }
}

// A panel's values from a record, as its plan says.
void RestorePanel(CDocSearchResults* list, const DocumentToLoad& record, const PanelRestore& plan)
{
    if (!list)
        return;
    // Each vector is checked on its own: a record with a shorter one leaves that setting of the
    // panel as the new window has it.
    const size_t i = plan.panel;
    if (i < record.m_vecInfoWndHeight.size())
        list->SetItemInfoPaneSize(record.m_vecInfoWndHeight[i]);
    if (i < record.m_vecInfoWndVisibility.size())
        list->SetColumnsVisibility(record.m_vecInfoWndVisibility[i]);
    if (i < record.m_vecViewMode.size())
        list->SetViewMode(record.m_vecViewMode[i]);
    if (i < record.m_vecThumbSize.size())
        list->SetThumbnailSize(int(record.m_vecThumbSize[i]));
    if (i < record.m_vecMapColumns.size() && i < record.m_vecMapColId2StrId.size())
        list->SetColumns(record.m_vecMapColumns[i], record.m_vecMapColId2StrId[i]);
    list->m_mapFolderTabs.clear();
    // PlanRestores must give a range that lies within the three tab vectors. Keys are positions in
    // the whole record: firstTab 2 and endTab 5 fill keys 2, 3 and 4.
    for (size_t t = plan.firstTab; t < plan.endTab; ++t)
    {
        FolderTab tab(record.m_vecTabName[t], record.m_vecTabPath[t]);
        tab.m_nPermanentName = record.m_vecTabPermanentName[t] ? 1 : 0;
        list->m_mapFolderTabs[int(t)] = tab;
    }
    list->SendNotifyToViews(WPARAM(plan.activeTab));
}

// Lists the recorded folder in the panel; when that folder is gone, its
// nearest existing parent, with a note over the list that says so. Answers
// the folder listed.
WString OpenPanelFolder(CDocSearchResults* list, const WString& recorded)
{
    const WString folder = FolderToReopen(recorded);
    // No note is made when the folder could not be listed or is the recorded one, compared letter
    // for letter; the caller gets the folder either way.
    if (!list->OpenPath(folder) || folder == recorded)
        return folder;
    WString text = CAppStringTable::GetInstance().GetStringDef(
        u"IDS_FOLDER_GONE_SHOWING_PARENT",
        u"The folder %1 no longer exists; the panel shows %2, the nearest folder above it.");
    WString gone = recorded;
    TrimTrailingSlashes(gone);
    const size_t first = text.find(u"%1");
    if (first != WString::npos)
        text.replace(first, 2, gone);
    const size_t second = text.find(u"%2");
    if (second != WString::npos)
        text.replace(second, 2, folder);
    LogLine(text, LOG_ERROR);
    list->m_folderNote = {folder, text, false};
    return folder;
}

void TellMainWindowFolder(const WString& path)
{
    const HWND main = GetMainWindowHandle();
    if (!main || path.empty())
        return;
    NMPAYLOAD nm = MakeNotify(main, 0, kShowsFolderNotify, path);
    ::SendMessage(main, nm);
}
} // namespace

void CollectDocumentState(CDocument* pDoc, std::vector<DocumentToLoad>& out, bool selected)
{
    if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(pDoc))
    {
        CDocSearchResults* left = pair->GetLeftDocument();
        CDocSearchResults* right = pair->GetRightDocument();
        // A pair is recorded whole or not at all, since the left panel must be entry 0 and the
        // right one entry 1. A pair dropped here does not come back at the next start.
        if (!left || !right || !HasView(left) || !HasView(right) ||
            !left->GetDisplayStructure() || !right->GetDisplayStructure())
            return;
        DocumentToLoad record;
        record.m_vecInitialLeftSplit[0] = pair->GetSplitterPercent();
        CollectPanel(left, record);
        // Set between the two calls, while the vectors hold the left panel's tabs alone. With 2
        // tabs on the left and 3 on the right it is 2: entries 0 and 1 are the left panel's, 2 to
        // 4 the right panel's.
        record.m_nTabsNextPart = uint32_t(record.m_vecTabName.size());
        CollectPanel(right, record);
        record.m_bSelected = selected;
        out.push_back(std::move(record));
        return;
    }
    if (auto* viewer = dynamic_cast<CDocVarkelViewer*>(pDoc))
    {
        DocumentToLoad record;
        // A viewer's record uses the folder entry for its file path and the view mode entry for a
        // fixed marker, and has no tabs or columns.
        record.m_vecFolders.push_back(viewer->GetDisplayPath());
        record.m_vecViewMode.push_back(kViewerMode);
        record.m_bSelected = selected;
        viewer->GetViewPosition(record.m_viewPosition);
        out.push_back(std::move(record));
    }
}

void RecordOpenWindows()
{
    std::vector<DocumentToLoad> records;
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (main)
    {
        CMDIChildWnd* active = main->MDIGetActive();
        for (CMDIChildWnd* child : main->GetChildFrames())
        {
            if (!child || !child->GetSafeHwnd())
                continue;
            CDocument* doc = child->GetActiveDocument();
            // A panel's own document stands for the two-panel window.
            if (auto* list = dynamic_cast<CDocSearchResults*>(doc); list && list->m_pOwnerDocument)
                doc = list->m_pOwnerDocument;
            // A null document or one of another kind adds nothing, so a record's index is not a
            // tab index.
            CollectDocumentState(doc, records, child == active);
        }
    }
    CProgramOptions::GetInstance().m_vecDocuments2Load = std::move(records);
}

void RestoreOpenWindows()
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    if (!docs)
        return;
    // A copy: the plans name records by index, and the references taken below stay valid even if
    // the options' list changes while windows open.
    const std::vector<DocumentToLoad> records = CProgramOptions::GetInstance().m_vecDocuments2Load;
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (records.empty())
    {
        // The window stays empty only when nothing else opened one (the
        // command line).
        if (!main || main->GetChildFrames().empty())
            docs->OpenNewResultsWindow();
        return;
    }
    bool cut = false;
    const std::vector<RestorePlan> plans = PlanRestores(records, cut);
    if (cut)
        LogLine(u"Only the first " + Utf8ToWide(std::to_string(kMaxRestoredWindows)) +
                    u" of the windows to reopen are opened",
                LOG_ERROR);
    // The window each record opened or reused is the one to select: a
    // record's index says nothing once a file named on the command line
    // opened first, a record was skipped or a viewer was reused.
    CMDIChildWnd* selected = nullptr;
    for (const RestorePlan& plan : plans)
    {
        const DocumentToLoad& record = records[plan.record];
        for (const RestoreAssertion& a : plan.assertions)
            ReportAssertion(a.expression, kRestoreAssertionSource, a.line);
        CDocument* opened = nullptr;
        // A viewer tells the main window its file path; the panel cases replace this with the
        // folder listed in the left panel.
        WString told = plan.path;
        switch (plan.opener)
        {
        case RestoreOpener::Viewer:
            opened = docs->OpenInViewer(plan.path, record.m_viewPosition);
            break;
        case RestoreOpener::FilesManager:
            if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager()))
            {
                opened = pair;
                pair->SetSplitterPercent(record.m_vecInitialLeftSplit.empty()
                                             ? 50.0
                                             : record.m_vecInitialLeftSplit[0]);
                // Both panels get their settings before either folder is listed. The left folder
                // is opened last, and the folder it really shows is what the main window is told.
                RestorePanel(pair->GetLeftDocument(), record, plan.panels[0]);
                RestorePanel(pair->GetRightDocument(), record, plan.panels[1]);
                OpenPanelFolder(pair->GetRightDocument(), plan.panels[1].folder);
                told = OpenPanelFolder(pair->GetLeftDocument(), plan.panels[0].folder);
            }
            break;
        case RestoreOpener::ResultsWindow:
            if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewResultsWindow()))
            {
                opened = pair;
                // A results window takes its left panel alone from the record; the right one stays
                // as the manager opened it.
                RestorePanel(pair->GetLeftDocument(), record, plan.panels[0]);
                told = OpenPanelFolder(pair->GetLeftDocument(), plan.panels[0].folder);
            }
            break;
        case RestoreOpener::Skip: break;
        }
        if (!opened)
            continue;
        TellMainWindowFolder(told);
        // Read before the next plan runs, while this record's window is still the active one.
        if (plan.selected && main)
            selected = main->MDIGetActive();
    }
    // Selecting waits until every plan has run, as a window opened later would take the front
    // again. With no selected record this does nothing.
    ActivateIfOpen(selected);
}

// Compares the pointer with the windows now open and never looks through it, because it may name a
// window already destroyed. Null is allowed.
void ActivateIfOpen(CMDIChildWnd* window)
{
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!main || !window)
        return;
    // Windows may have closed while others opened.
    for (CMDIChildWnd* child : main->GetChildFrames())
        if (child == window)
        {
            main->MDIActivate(child);
            return;
        }
}

CMDIChildWnd* OpenCommandLinePath(const CommandLineOpen& open)
{
    CVarkelDocManager* docs = GetVarkelDocManager();
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    if (!docs || open.kind == CommandLineOpen::Kind::Nothing)
        return nullptr;
    CDocument* opened = nullptr;
    switch (open.kind)
    {
    case CommandLineOpen::Kind::Folder:
        if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager()))
        {
            // A whole two-panel window, as the file manager's own command
            // opens one: both panels list the folder, the left one in
            // front; a panel left empty titles its tab "(Untitled)" and is
            // recorded empty for the next start.
            opened = pair;
            pair->SetSplitterPercent(50);
            pair->GetRightDocument()->OpenPath(open.path);
            pair->GetLeftDocument()->OpenPath(open.path);
            TellMainWindowFolder(open.path);
        }
        break;
    case CommandLineOpen::Kind::Results:
        if (auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewResultsWindow()))
        {
            opened = pair;
            pair->GetLeftDocument()->OpenPath(open.path);
        }
        break;
    case CommandLineOpen::Kind::File:
        opened = docs->OpenInViewer(open.path, ViewPosition());
        break;
    case CommandLineOpen::Kind::Unreachable:
    {
        const WString why = Utf8ToWide(GetErrnoText(open.error));
        LogLine(u"Command line: " + open.path + u" cannot be opened: " + why, LOG_ERROR);
        AfxMessageBox(u"'" + open.path + u"' cannot be opened: " + why, MB_OK | MB_ICONERROR);
        break;
    }
    case CommandLineOpen::Kind::Nothing: break;
    }
    // The document manager gives back a document, not its frame, so the frame is taken as the
    // active child straight after opening.
    return opened && main ? main->MDIGetActive() : nullptr;
}

void OpenHandedOverPath(const std::string& path)
{
    // No current folder is given, because the path is already absolute. When it cannot be opened
    // the answer is null, but the program still comes to the front.
    CMDIChildWnd* window = OpenCommandLinePath(ChoosePathOpen(path, std::string()));
    // The user asked for it from elsewhere: the program comes to the front,
    // out of the tray too.
    if (CWnd* main = AfxGetMainWnd())
    {
        if (auto* frame = dynamic_cast<IVarkelMainFrame*>(main); frame && frame->IsInTray())
            frame->SetInTray(false);
        QWidget* widget = main->GetWidget();
        // show() alone leaves a minimised window minimised.
        if (widget->isMinimized())
            widget->showNormal();
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
    ActivateIfOpen(window);
}
