// A file panel's results document without a window, listing folders as the
// program does (the folder-display job on its worker, the result handed to
// the document): what the panel benchmarks work on.
#pragma once

#include "app/ui/VarkelDocManager.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "platform/CommandIds.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/View.h"

#include <QCoreApplication>

#include <string>

// The main window's part in a listing: the finished job hands its
// result over and is freed.
class CFreeingMainWindow final : public IMessageTarget
{
public:
    CFreeingMainWindow()
    {
        EnsureGuiMessageQueue();
        m_handle = RegisterWindowHandle(this);
        SetMainWindowHandle(m_handle);
    }
    ~CFreeingMainWindow()
    {
        SetMainWindowHandle(nullptr);
        UnregisterWindowHandle(m_handle);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == ID_JOB_FINISHED)
            CThreadsManager::GetInstance().FreeFinishedThreads();
        return 0;
    }

private:
    HWND m_handle = nullptr;
};

class CListedDocument
{
public:
    CListedDocument()
    {
        static ResourceEnumFolderFactory folders;
        static ResourceEnumFileFactory files;
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
        GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
        GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
        CThreadsManager& jobs = CThreadsManager::GetInstance();
        jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
        jobs.SetWorkerMain(threadCopy, SearcherMain);
        jobs.SetFolderRefresher(&m_manager);
        m_pair.m_bAutoDelete = false;
        m_bReady = m_pair.OnNewDocument();
        if (!m_bReady)
            return;
        m_pView = new CUpdateCounter;
        m_pView->Create(nullptr, 1);
        m_pair.GetLeftDocument()->AddView(m_pView);
    }
    ~CListedDocument()
    {
        delete m_pView;
        CThreadsManager::GetInstance().SetFolderRefresher(nullptr);
    }
    CListedDocument(const CListedDocument&) = delete;
    CListedDocument& operator=(const CListedDocument&) = delete;

    // Lists the folder and waits until the document has it; the model or
    // null.
    CDataDisplay4Shell* List(const std::string& folder)
    {
        if (!m_bReady)
            return nullptr;
        CDocSearchResults* doc = m_pair.GetLeftDocument();
        const int updates = m_pView->m_nUpdates;
        if (!doc->OpenPath(Utf8ToWide(folder)))
            return nullptr;
        while (m_pView->m_nUpdates == updates)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        return doc->GetDisplayStructure();
    }

    CDocSearchResults* Document() { return m_pair.GetLeftDocument(); }
    // How many updates the document's views had.
    int Updates() const { return m_pView ? m_pView->m_nUpdates : 0; }

private:
    class CUpdateCounter : public CView
    {
    public:
        void OnUpdate(CView*, LPARAM, CObject*) override { ++m_nUpdates; }
        int m_nUpdates = 0;
    };

    CFreeingMainWindow m_main;
    CVarkelDocManager m_manager;
    CDocSearchResults2In1 m_pair;
    CUpdateCounter* m_pView = nullptr;
    bool m_bReady = false;
};
