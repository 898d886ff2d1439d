/*
 * Turns recorded windows into plans that say what to open, without opening any. PlanRestores walks
 * the records, PlanRestore picks the opener from the number of folders and the view mode, and
 * CheckTabs and Panel share the tab entries out between panels. Panel indexes the path list
 * directly, so its range must come from the common length CheckTabs returns. FolderToReopen stands
 * apart and looks at the disk for one folder.
 */
#include "app/core/RestorePlan.h"

#include "base/Strings.h"
#include "platform/FileStatus.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

const char16_t* const kRestoreAssertionSource = u"Varkel";

namespace
{

constexpr char16_t kViewerMode[] = u"TextViewer";

// The tab entries all three lists hold; each failed check is named with
// its line (the first of three).
size_t CheckTabs(const DocumentToLoad& record, uint32_t firstLine,
                 std::vector<RestoreAssertion>& assertions)
{
    // The name list is the yardstick for the other two. With 5 names, 4 paths and 5 permanent
    // names the first check fails and 4 is returned, so an index below the result is valid in all
    // three lists.
    const size_t names = record.m_vecTabName.size();
    if (names != record.m_vecTabPath.size())
        assertions.push_back({u"nS == doc2Load.m_vecTabPath.size()", firstLine});
    if (names != record.m_vecTabPermanentName.size())
        assertions.push_back({u"nS == doc2Load.m_vecTabPermanentName.size()", firstLine + 1});
    if (record.m_nTabsNextPart > names)
        assertions.push_back({u"n <= nS", firstLine + 2});
    return std::min({names, record.m_vecTabPath.size(), record.m_vecTabPermanentName.size()});
}

PanelRestore Panel(const DocumentToLoad& record, size_t panel, size_t firstTab, size_t endTab)
{
    PanelRestore p;
    p.panel = panel;
    p.folder = panel < record.m_vecFolders.size() ? record.m_vecFolders[panel] : WString();
    p.firstTab = firstTab;
    p.endTab = endTab;
    // Linux paths differ by case: only the same path makes a tab active.
    for (size_t t = firstTab; t < endTab; ++t)
        if (record.m_vecTabPath[t] == p.folder)
        {
            p.activeTab = int(t);
            break;
        }
    return p;
}

bool IsViewerRecord(const DocumentToLoad& record)
{
    return record.m_vecFolders.size() == 1 && record.m_vecViewMode.size() == 1 &&
           CompareNoCase(record.m_vecViewMode[0], kViewerMode) == 0;
}

// A file a viewer could wait on for ever.
bool IsPipeOrSocket(const WString& path)
{
    FileStatus status;
    if (!GetFileStatus(WideToUtf8(path), status, true))
        return false;
    return S_ISFIFO(status.mode) || S_ISSOCK(status.mode);
}

} // namespace

WString FolderToReopen(const WString& folder)
{
    if (folder.empty() || folder[0] != u'/' || folder.find(u';') != WString::npos)
        return folder;
    WString at = folder;
    while (at.size() > 1 && at.back() == u'/')
        at.pop_back();
    bool gone = false;
    for (;;)
    {
        FileStatus status;
        // On the first pass gone is still false, so an existing folder returns as recorded,
        // trailing slashes included.
        if (GetFileStatus(WideToUtf8(at), status, true))
            // Above a gone folder only a folder can stand; a file there
            // holds the path (an archive's inside).
            return gone && S_ISDIR(status.mode) ? at : folder;
        // Other errors, such as refused access, do not prove the folder gone.
        if (errno != ENOENT && errno != ENOTDIR)
            return folder;
        gone = true;
        // Each round drops one name: /a/b/c, then /a/b, then /a, then the root.
        const size_t slash = at.rfind(u'/');
        at = slash == 0 ? WString(u"/") : at.substr(0, slash);
    }
}

RestorePlan PlanRestore(const DocumentToLoad& record)
{
    RestorePlan plan;
    plan.selected = record.m_bSelected;
    if (IsViewerRecord(record))
    {
        plan.opener = RestoreOpener::Viewer;
        plan.path = record.m_vecFolders[0];
        if (plan.path.empty())
            plan.opener = RestoreOpener::Skip;
        return plan;
    }
    if (record.m_vecFolders.size() >= 2)
    {
        plan.opener = RestoreOpener::FilesManager;
        const size_t tabs = CheckTabs(record, 1114, plan.assertions);
        // The same checks run once per panel, so each fault is reported under two lines: 1116 and
        // 1143 for a split beyond the names.
        CheckTabs(record, 1141, plan.assertions);
        // With 5 shared entries, a split of 2 gives the panels [0, 2) and [2, 5); a split of 9 is
        // cut to 5 and leaves the second panel without tabs.
        const size_t split = std::min<size_t>(record.m_nTabsNextPart, tabs);
        plan.panels.push_back(Panel(record, 0, 0, split));
        plan.panels.push_back(Panel(record, 1, split, tabs));
        plan.path = record.m_vecFolders[0];
        return plan;
    }
    if (record.m_vecFolders.size() == 1)
    {
        // Only a hand-edited file holds such a record: a results window
        // shows its folder with the first panel's values.
        plan.opener = RestoreOpener::ResultsWindow;
        const size_t tabs = CheckTabs(record, 1065, plan.assertions);
        plan.panels.push_back(Panel(record, 0, 0, std::min<size_t>(record.m_nTabsNextPart, tabs)));
        plan.path = record.m_vecFolders[0];
        return plan;
    }
    return plan;
}

std::vector<RestorePlan> PlanRestores(const std::vector<DocumentToLoad>& records, bool& cut)
{
    std::vector<RestorePlan> plans;
    cut = false;
    for (size_t i = 0; i < records.size(); ++i)
    {
        RestorePlan plan = PlanRestore(records[i]);
        plan.record = i;
        // Checked here and not in PlanRestore, which decides from the record alone and does not
        // touch the disk.
        if (plan.opener == RestoreOpener::Viewer && IsPipeOrSocket(plan.path))
            plan.opener = RestoreOpener::Skip;
        if (plan.opener == RestoreOpener::Skip)
            continue;
        // Tested only when a further plan is ready to be added, so cut stays false if just skipped
        // records follow the hundredth plan.
        if (plans.size() == kMaxRestoredWindows)
        {
            cut = true;
            break;
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}
