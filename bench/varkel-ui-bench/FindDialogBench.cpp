// varkel-ui-bench finddialog TEXT DIR [--rounds R]: the find dialog from the
// press of Find to the last row shown (the searcher job on its worker, the
// finished command, the hand-over, "jobs updated", the list bound and
// painted), against the same search through the job registry with a
// publisher that has no window (what varkel-bench job search runs), and
// against rg -F -i -l -j1. Prints the best round of each and the ratios.
#include "app/core/ProgramOptions.h"
#include "app/core/SearchProject.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/PaneFindDialog.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/find/ui/FindFileDlg.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "kestrin/filters/FilterNone.h"
#include "kestrin/filters/FiltersManager.h"
#include "kestrin/results/ResultStructure.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "platform/CommandIds.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/View.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

// The main window's part: it frees finished jobs and tells the listeners.
class FreeingMainWindow final : public IMessageTarget
{
public:
    // Registering this object and making its handle the main window's routes commands sent to the
    // main window into WindowProc. It has to exist before a job is started, since the end of a job
    // is handled there.
    FreeingMainWindow()
    {
        EnsureGuiMessageQueue();
        m_handle = RegisterWindowHandle(this);
        SetMainWindowHandle(m_handle);
    }
    ~FreeingMainWindow()
    {
        // The main window handle is cleared first, so at no moment does it name a target that is
        // already unregistered.
        SetMainWindowHandle(nullptr);
        UnregisterWindowHandle(m_handle);
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == WM_COMMAND && LOWORD(wParam) == ID_JOB_FINISHED)
        {
            CThreadsManager& jobs = CThreadsManager::GetInstance();
            // Finished jobs are freed before the listeners are told, so a listener that looks at
            // the manager no longer finds them there.
            jobs.FreeFinishedThreads();
            jobs.NotifyThreadsUpdated(false);
        }
        return 0;
    }

private:
    HWND m_handle = nullptr;
};

// A file panel the dialog works for.
class CBenchPanel : public CView, public IFindTarget
{
public:
    CBenchPanel()
    {
        // The document is a member of the panel and dies with it, so it must not delete itself.
        m_doc.m_bAutoDelete = false;
        m_doc.OnNewDocument();
        m_doc.SetResult(new ResultStructure);
    }
    CDocSearchResults* GetFindResultsDocument() override { return &m_doc; }
    bool FindsTextItself() const override { return false; }
    void FindText(const WString&, bool, bool, bool, bool, uint32_t) override {}
    CDocSearchResults m_doc;
};

class HeadlessPublisher : public IRPublisher
{
public:
    // Nothing is done with the results here, so no display work enters the job's time; the caller
    // reads the count from GetResult() after the wait.
    void OnResultsReady() override {}
    void ClearResult() override { SetResult(nullptr); }
};

// Returns -1 if rg could not be started or crashed. The exit code is not looked at, because rg
// exits with 1 when nothing matches and that run still gives a valid time.
double RgSeconds(const std::string& text, const std::string& dir)
{
    QProcess rg;
    rg.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    // --no-ignore, --hidden and -a make rg read the ignored, hidden and binary files it would
    // otherwise skip; -l ends the work on a file at its first match.
    rg.start(QStringLiteral("rg"),
             {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-l"),
              QStringLiteral("-j1"), QStringLiteral("--no-ignore"), QStringLiteral("--hidden"),
              QStringLiteral("-a"), QString::fromStdString(text), QString::fromStdString(dir)});
    if (!rg.waitForFinished(-1) || rg.exitStatus() != QProcess::NormalExit)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double FindDialogSeconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int RunFindDialog(const std::vector<std::string>& args)
{
    if (args.size() < 2)
    {
        std::fprintf(stderr, "usage: varkel-ui-bench finddialog TEXT DIR [--rounds R]\n");
        return 2;
    }
    const std::string text = args[0];
    const std::string dir = args[1];
    int rounds = 3;
    // Taken only with exactly four arguments; otherwise three rounds run. atoi gives 0 for text
    // that is no number, and max raises that to one round.
    if (args.size() == 4 && args[2] == "--rounds")
        rounds = std::max(1, std::atoi(args[3].c_str()));

    static ResourceEnumFolderFactory folders;
    static ResourceEnumFileFactory files;
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    FiltersManager& filters = *GetFiltersManager();
    filters.AddFilter(GetFilterBits());
    filters.AddFilter(GetFilterNone());
    filters.RegisterExtension(u"*", GetFilterBits());
    // This must be the shared instance, because FreeingMainWindow frees and notifies on that one.
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadSearcher, SearcherMain);
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_searchFilter = CFileFilterInfo();
    FreeingMainWindow main;

    CBenchPanel panel;
    panel.Create(nullptr, 1);
    CView host;
    CFindFileDlg* dialog = ShowPaneFindDialog(host, 560, 720);
    if (!dialog)
        return 1;
    dialog->SetTargetWindow(panel.m_hWnd);
    // The controls are looked up by Qt object name: 1015 takes the text, 1017 the folder, and 1006
    // is the button clicked in each round.
    dialog->findChild<QComboBox*>(QStringLiteral("1015"))
        ->setEditText(QString::fromStdString(text));
    dialog->findChild<QComboBox*>(QStringLiteral("1017"))->setEditText(QString::fromStdString(dir));
    auto* find = dialog->findChild<QPushButton*>(QStringLiteral("1006"));
    CListCtrl4Shell* list = dialog->GetResultsList();

    // 1e9 seconds stands for "no time yet". If bestRg still holds it after the last round, the rg
    // part is left out of the output.
    double bestDialog = 1e9, bestJob = 1e9, bestRg = 1e9;
    uint32_t dialogRows = 0, jobRows = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // Find pressed to the last row shown.
        auto start = Clock::now();
        QTest::mouseClick(find, Qt::LeftButton);
        // Events have to be served while waiting: the finished command reaches FreeingMainWindow
        // through them, and blocking on the job instead would hold up the dialog's own share of
        // the work.
        while (dialog->IsSearching())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        CDataDisplay4Shell* model = dialog->GetDisplayStructure();
        const uint32_t count = model->GetItemCount();
        if (count > 0)
        {
            list->SetFocusedItem(int32_t(count - 1));
            list->EnsureFocusedItemVisible(false);
        }
        // repaint() paints before it returns, whereas update() would only queue the painting and
        // leave it out of the time taken next.
        list->GetView()->viewport()->repaint();
        bestDialog = std::min(bestDialog, FindDialogSeconds(start));
        // One item is not counted as a result: 43 items give 42 rows, with row 42 focused above.
        // The test for zero keeps the unsigned subtraction from wrapping.
        dialogRows = count > 0 ? count - 1 : 0;

        // The same search through the registry, no window.
        HeadlessPublisher publisher;
        start = Clock::now();
        // Neither text nor folder is passed, so the search relies on state held outside this call;
        // keep it after the dialog's search.
        const uint64_t id = jobs.StartSearcher(&publisher, -1, false, false, 0);
        if (ThreadInfo* job = jobs.FindJob(id))
            job->WaitFinished(std::chrono::hours(24));
        // The wait above blocks this thread without serving events, so WindowProc cannot free the
        // job and it is done directly, inside the measured time.
        jobs.FreeFinishedThreads();
        bestJob = std::min(bestJob, FindDialogSeconds(start));
        jobRows = publisher.GetResult() ? publisher.GetResult()->GetResult() - 1 : 0;
        // Serves whatever the headless job left in the queue now, so that it does not count
        // towards the next round's dialog time.
        QCoreApplication::processEvents();

        const double rg = RgSeconds(text, dir);
        // A failed run returns -1, which std::min would otherwise keep as the best time.
        if (rg >= 0)
            bestRg = std::min(bestRg, rg);
    }
    std::printf("finddialog: %u rows (job %u); dialog %.3f s, job search %.3f s, ratio %.3f",
                dialogRows, jobRows, bestDialog, bestJob, bestDialog / bestJob);
    if (bestRg < 1e9)
        std::printf("; rg -j1 %.3f s, ratio %.2f", bestRg, bestDialog / bestRg);
    std::printf("\n");
    // The dialog goes while the panel it targets and its host still exist; both are locals
    // destroyed on return.
    delete dialog;
    GetSearchProject().Clear();
    return 0;
}
