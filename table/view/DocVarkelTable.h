// CDocVarkelTable: the document of a table file. It makes the table model
// (a CDataDisplay4Table) of a new or opened file and leaves loading and
// saving to the model and to its view; its title carries " *" while
// modified, and a save goes through the view (the save request, 110).
//
// The model's reader thread tells the document's notice when the rest of a
// large file has been read; the notice posts 1224 to the window of the view
// bound last, so a view that is gone by then gets nothing.
#pragma once

#include "jobs/ui/Doc4TableBase.h"
#include "platform/CommandIds.h"
#include "table/DataDisplay4Table.h"

#include <atomic>

constexpr UINT WM_TABLE_LOADED = WM_USER + 200;

// Posts 1224 to a window when the reader has ended (any thread).
class CTableLoadNotice : public ITableLoadSink
{
public:
    void SetWindow(HWND window) { m_hWnd.store(window); }
    HWND GetWindow() const { return m_hWnd.load(); }
    void OnTableLoaded(bool success) override;

private:
    std::atomic<HWND> m_hWnd{nullptr};
};

class CDocVarkelTable : public CDoc4TableBase
{
    DECLARE_DYNCREATE(CDocVarkelTable)
public:
    CDocVarkelTable();
    ~CDocVarkelTable() override;

    CDataDisplay4Table* GetTableDisplay() const;
    HWND GetFirstLiveViewWindow();
    CTableLoadNotice& GetLoadNotice() { return m_loadNotice; }

    void SetTitle(const WString& title) override;
    void SetPathName(const WString& path, bool bAddToMRU = true) override;
    void SetModifiedFlag(bool bModified = true) override;
    bool OnNewDocument() override;
    bool OnOpenDocument(const WChar* lpszPathName) override;
    bool OnSaveDocument(const WChar* lpszPathName) override;
    void OnCloseDocument() override;
    bool DoSave(const WChar* lpszPathName, bool bReplace = true) override;

protected:
    void OnToggleColumn(UINT nID);
    DECLARE_MESSAGE_MAP()

private:
    // Declared before the model's owner is torn down: the model's reader
    // stops (in the model's destructor) before the notice goes.
    CTableLoadNotice m_loadNotice;
};
