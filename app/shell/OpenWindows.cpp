#include "app/shell/OpenWindows.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/LogManager.h"
#include "base/Strings.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/results/ResultStructure.h"
#include "platform/ui/MDIWnd.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "viewers/ui/DocVarkelViewer.h"

namespace
{
constexpr UINT kSaveViewColumnsCommand = 33068;
constexpr UINT kActiveTabNotify = 1247;
constexpr UINT kShowsFolderNotify = 1129;
constexpr WChar kViewerMode[] = u"TextViewer";
constexpr WChar kAssertSource[] = u"Varkel";

// The folder a panel shows: the paths it lists (a ';' list for several),
// else the root of the result it holds.
WString PanelFolder(CDocSearchResults* list)
{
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
    SendCommandToDocViews(list, kSaveViewColumnsCommand);
    record.m_vecFolders.push_back(PanelFolder(list));
    record.m_vecMapColumns.push_back(list->GetColumns());
    record.m_vecMapColId2StrId.push_back(list->GetColumnOrder());
    record.m_vecInfoWndHeight.push_back(list->GetItemInfoPaneSize());
    record.m_vecInfoWndVisibility.push_back(list->GetColumnsVisibility());
    record.m_vecViewMode.push_back(list->GetViewMode());
    record.m_vecThumbSize.push_back(uint32_t(list->GetThumbnailSize()));
    for (const auto& [key, tab] : list->m_mapFolderTabs)
    {
        record.m_vecTabPermanentName.push_back(tab.m_nPermanentName != 0);
        record.m_vecTabName.push_back(tab.m_strTitle);
        record.m_vecTabPath.push_back(tab.m_strPath);
    }
}

// A panel's values from a record: its per-panel entries at index i and the
// tab entries [from, to), the one whose path is its folder the active tab.
void RestorePanel(CDocSearchResults* list, const DocumentToLoad& record, size_t i, size_t from,
                  size_t to)
{
    if (!list)
        return;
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
    const WString folder = i < record.m_vecFolders.size() ? record.m_vecFolders[i] : WString();
    int active = -1;
    for (size_t t = from; t < to; ++t)
    {
        FolderTab tab(record.m_vecTabName[t], record.m_vecTabPath[t]);
        tab.m_nPermanentName = record.m_vecTabPermanentName[t] ? 1 : 0;
        list->m_mapFolderTabs[int(t)] = tab;
        if (active < 0 && CompareNoCase(record.m_vecTabPath[t], folder) == 0)
            active = int(t);
    }
    list->SendNotifyToViews(WPARAM(active));
}

// The tab entries of a record that are whole; the checks are reported and
// the restore goes on with what holds.
size_t CheckedTabCount(const DocumentToLoad& record, uint32_t firstLine)
{
    const size_t names = record.m_vecTabName.size();
    if (names != record.m_vecTabPath.size())
        ReportAssertion(u"nS == doc2Load.m_vecTabPath.size()", kAssertSource, firstLine);
    if (names != record.m_vecTabPermanentName.size())
        ReportAssertion(u"nS == doc2Load.m_vecTabPermanentName.size()", kAssertSource,
                        firstLine + 1);
    if (record.m_nTabsNextPart > names)
        ReportAssertion(u"n <= nS", kAssertSource, firstLine + 2);
    return std::min({names, record.m_vecTabPath.size(), record.m_vecTabPermanentName.size()});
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
        if (!left || !right || !HasView(left) || !HasView(right) ||
            !left->GetDisplayStructure() || !right->GetDisplayStructure())
            return;
        DocumentToLoad record;
        record.m_vecInitialLeftSplit[0] = pair->GetSplitterPercent();
        CollectPanel(left, record);
        record.m_nTabsNextPart = uint32_t(record.m_vecTabName.size());
        CollectPanel(right, record);
        record.m_bSelected = selected;
        out.push_back(std::move(record));
        return;
    }
    if (auto* viewer = dynamic_cast<CDocVarkelViewer*>(pDoc))
    {
        DocumentToLoad record;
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
    const std::vector<DocumentToLoad> records = CProgramOptions::GetInstance().m_vecDocuments2Load;
    if (records.empty())
    {
        docs->OpenNewResultsWindow();
        return;
    }
    auto* main = dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Windows already open (a file named on the command line) keep their
    // tabs before the restored ones.
    const size_t before = main ? main->GetChildFrames().size() : 0;
    size_t selected = 0;
    size_t opened = 0;
    for (const DocumentToLoad& record : records)
    {
        WString shown;
        if (record.m_vecFolders.size() == 1 && record.m_vecViewMode.size() == 1 &&
            CompareNoCase(record.m_vecViewMode[0], kViewerMode) == 0)
        {
            shown = record.m_vecFolders[0];
            if (!docs->OpenInViewer(shown, record.m_viewPosition))
                continue;
        }
        else if (record.m_vecFolders.size() >= 2)
        {
            auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
            if (!pair)
                continue;
            pair->SetSplitterPercent(record.m_vecInitialLeftSplit.empty()
                                         ? 50.0
                                         : record.m_vecInitialLeftSplit[0]);
            const size_t tabs = CheckedTabCount(record, 1114);
            const size_t split = std::min<size_t>(record.m_nTabsNextPart, tabs);
            RestorePanel(pair->GetLeftDocument(), record, 0, 0, split);
            CheckedTabCount(record, 1141);
            RestorePanel(pair->GetRightDocument(), record, 1, split, tabs);
            pair->GetRightDocument()->OpenPath(record.m_vecFolders[1]);
            pair->GetLeftDocument()->OpenPath(record.m_vecFolders[0]);
            shown = record.m_vecFolders[0];
        }
        else
        {
            // A record of one folder comes only from a hand-edited file:
            // nothing is opened for it.
            LogLine(u"A window to reopen names one folder and no viewer: skipped", LOG_ERROR);
            continue;
        }
        TellMainWindowFolder(shown);
        if (record.m_bSelected)
            selected = opened;
        ++opened;
    }
    if (!main)
        return;
    const std::vector<CMDIChildWnd*> children = main->GetChildFrames();
    if (before + selected < children.size())
        main->MDIActivate(children[before + selected]);
}
