// CDocSearchResults: the document behind a file panel. It keeps a list of
// source paths (folders, index files, archive paths, addresses or ';' path
// lists) and lists them through a folder-display job whenever the list
// changes; being the job's publisher, it receives the result on the UI
// thread and shows it through a CDataDisplay4Shell model over the result
// panels' columns. It also saves a result to a ".rslt" file and opens one,
// starts duplicate searches over the search project, and carries the
// panel's navigation (back, forward, up one level, refresh, drive
// selection), flat mode and the twenty show/hide-column commands.
//
// Each panel has its own document; the two-panel document
// (CDocSearchResults2In1) makes two and links them. The main window answers
// the project steps the document asks for (WM_NOTIFY 1138 next, 1139
// previous, 1140 parent) and opens the drive selection on command 33340.
#pragma once

#include "jobs/core/DetectFolderSizeUpdate.h"
#include "jobs/core/ThreadStartInfo.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/ui/Doc4TableBase.h"
#include "jobs/ui/FolderTab.h"
#include "platform/CommandIds.h"

#include <cstdint>
#include <map>
#include <vector>

class CDataDisplay4Shell;
class CDocSearchResults2In1;
class IPanelView;

// Notifications of the results document.
constexpr UINT kNavigationBarNotify = 1247;
constexpr UINT kNextProjectNotify = 1138;
constexpr UINT kPreviousProjectNotify = 1139;
constexpr UINT kParentProjectNotify = 1140;
// The string shown when a results file cannot be read.
constexpr UINT kResultsFileUnreadableString = 1280;

class CDocSearchResults : public CDoc4TableBase, public IRPublisher, public IListModelSource
{
    DECLARE_DYNCREATE(CDocSearchResults)
public:
    CDocSearchResults();
    ~CDocSearchResults() override;

    bool OnNewDocument() override;
    // Stops the document's running job without a question.
    void OnCloseDocument() override;

    // Lists the path, or opens it when it is a ".rslt" file. A path none of
    // the open tests accepts is ignored (false), and so is a results file
    // that cannot be read (after an error box).
    bool OpenPath(const WString& path);
    // Stops the running listing without a question and starts the next.
    void Relist();
    // The flag and the result to the file; an error box on failure.
    bool SaveResultsFile(const WString& path);
    // Reads a ".rslt" file; on failure the result, title and source text
    // stay and an error box says so.
    bool LoadResults(const WString& path);

    // The registry's hand-over (UI thread); binds the model to the result.
    void SetResult(ResultStructure* result) override;
    ResultStructure* GetResult() override;
    // Sends the views the update command (57610), which comes back here.
    void OnResultsReady() override;
    void ClearResult() override;

    CDataDisplay4Shell* GetDisplayStructure() const override;
    // With no job yet these ask about any job.
    bool IsThreadRunning();
    bool IsThreadPaused();
    // WM_NOTIFY 1247 to every view: update the navigation bar (and select
    // the tab wParam).
    void SendNotifyToViews(WPARAM wParam);

    // The panel's look, through its panel views (the first one for the
    // getters).
    WString GetViewMode();
    void SetViewMode(const WString& name);
    int GetThumbnailSize();
    void SetThumbnailSize(int size);
    int GetItemInfoPaneSize();
    void SetItemInfoPaneSize(int height);
    std::vector<bool> GetColumnsVisibility();
    void SetColumnsVisibility(const std::vector<bool>& flags);

    // The two-panel document hands its template to its inner documents.
    void SetDocTemplate(CDocTemplate* docTemplate) { m_pDocTemplate = docTemplate; }
    std::vector<IPanelView*> GetPanelViews() const;

    // The other panel's document and the two-panel document (not owned).
    CDocSearchResults* m_pPeerDocument = nullptr;
    CDocSearchResults2In1* m_pOwnerDocument = nullptr;
    // Read by the panel views on every update: 1 drops the selection and
    // focuses the first row. Refresh clears it for one update.
    uint8_t m_bResetPosition = 1;
    std::map<int, FolderTab> m_mapFolderTabs;
    // The last listing or duplicate-search job; kAnyJob for none.
    uint64_t m_nJobId = CThreadsManager::kAnyJob;
    // A word the panel shows over its list while it lists `folder` (the
    // folder it was to show had gone, and this one stands in): kept from
    // the first listing of that folder until the panel lists another.
    struct FolderNote
    {
        WString folder;
        WString text;
        bool shown = false;
    };
    FolderNote m_folderNote;

    // Command handlers (public for the main window and tests).
    void OnUpdateFromResult();
    void OnFlatMode();
    void OnRefresh();
    void OnRefreshFromProject();
    void OnForward();
    void OnBack();
    void OnUpOneLevel();
    void OnDriveSelect();
    void OnEditHotPaths();
    void OnSearchDuplicate();
    void OnLoadResults();
    void OnSaveResultsAs();
    void OnColumnCommand(UINT nID);

    // The object names of the file dialogs of Load and Save As.
    static const char* GetLoadDialogName() { return "VarkelResultsLoadDialog"; }
    static const char* GetSaveDialogName() { return "VarkelResultsSaveDialog"; }

protected:
    void OnUpdateFlatMode(CCmdUI* pCmdUI);
    void OnUpdateJobIdle(CCmdUI* pCmdUI);
    void OnUpdateHasModel(CCmdUI* pCmdUI);
    void OnUpdateColumnCommand(CCmdUI* pCmdUI);

    DECLARE_MESSAGE_MAP()

private:
    void NavigationStep(UINT code);
    WString ResultName();
    // Duplicate results show which files belong together in a Group column
    // right after the name; other results have no such column. It is never
    // one of the stored column settings.
    void ShowGroupColumn();
};
