// What the find dialog's tests share: the engine and the searcher wired as
// start-up wires them (the worker can be held at its start), a main window
// that records what the dialog asks and answers the active view and the
// finished command as the program's does, a file panel and a viewer that
// the dialog can work for, and the dialog itself inside a host view as the
// find pane holds it.
#pragma once

#include "jobs/find/ui/FindFileDlg.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/PanelInterfaces.h"
#include "platform/ui/View.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include <any>
#include <atomic>
#include <memory>
#include <vector>

extern std::atomic<bool> g_holdSearch;
void WireSearcher();

class RecordingMainWindow final : public IMessageTarget
{
public:
    RecordingMainWindow();
    ~RecordingMainWindow();
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    HWND handle = nullptr;
    // (command id, lParam)
    std::vector<std::pair<UINT, LPARAM>> commands;
    struct Note
    {
        UINT code;
        std::any payload;
    };
    std::vector<Note> notifies;
    // The answer to 1154.
    CView* activeView = nullptr;
    std::vector<UINT> Codes() const;
};

// A file panel: its results document is a real one.
class CFakePanel : public CView, public IFindTarget, public IPanelView
{
public:
    CFakePanel();
    ~CFakePanel() override;
    CDocSearchResults* GetFindResultsDocument() override { return m_pDoc.get(); }
    bool FindsTextItself() const override { return false; }
    void FindText(const WString&, bool, bool, bool, bool, uint32_t) override { ++findTexts; }

    WString GetViewModeName() override { return u"Report"; }
    void SetViewModeByName(const WString&) override {}
    int GetThumbnailSize() override { return 96; }
    void SetThumbSize(int, int) override {}
    bool HasItemInfoPane() override { return false; }
    int GetInfoWndHeight() override { return 0; }
    void SetInfoPaneHeight(int) override {}
    std::vector<bool> GetInfoWndVisibility() override { return {}; }
    void SetInfoWndFlag(size_t, bool) override {}
    void SetPathToFocus(const WString& path) override { pathToFocus = path; }
    void RecreateViewColumns() override { ++recreated; }
    void OnRowsReplacing(bool) override {}
    void OnRowsReplaced() override {}

    std::unique_ptr<CDocSearchResults> m_pDoc;
    WString pathToFocus;
    int recreated = 0;
    int findTexts = 0;
};

// A text or table viewer: records FindText.
class CFakeViewer : public CView, public IFindTarget
{
public:
    CDocSearchResults* GetFindResultsDocument() override { return nullptr; }
    bool FindsTextItself() const override { return true; }
    void FindText(const WString& text, bool matchCase, bool wholeWord, bool searchUp,
                  bool searchHidden, uint32_t syntax) override;
    struct Call
    {
        WString text;
        bool matchCase, wholeWord, searchUp, searchHidden;
        uint32_t syntax;
    };
    std::vector<Call> calls;
};

class FindDialogTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { WireSearcher(); }
    void SetUp() override;
    void TearDown() override;

    // A dialog created by its run-time class name inside a host view.
    void MakeDialog();
    void DestroyDialog();
    template <class T> T* Control(int id) { return m_pDialog->findChild<T*>(QString::number(id)); }
    QComboBox* Combo(int id) { return Control<QComboBox>(id); }
    // Waits until every job is freed.
    static bool WaitIdle();
    // The names of the dialog's rows, the parent row left out, sorted.
    std::vector<std::string> DialogRows();
    std::vector<std::string> DocumentRows(CDocSearchResults* doc);
    // Types into a combo's edit as a user would (after clearing it).
    void TypeInto(int comboId, const std::string& text);
    // A search from the dialog as the user starts it, run to its end.
    void SearchAndWait(const std::string& word, const std::string& folder);

    RecordingMainWindow m_main;
    TempTree m_tree;
    CView* m_pHost = nullptr;
    CFindFileDlg* m_pDialog = nullptr;
    CFakePanel* m_pPanel = nullptr;
    CFakeViewer* m_pViewer = nullptr;
};
