// varkel-ui-bench panellist DIR [--rounds R]: a file panel's document lists
// a folder one level deep as the program does (the folder-display job on
// its worker, the finished command to the main window, the hand-over of
// the result and its binding to the list model, the update of the views),
// against find(1) printing size, time and path of the same entries. Prints
// the best round of each and their ratio.
#include "app/ui/VarkelDocManager.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/ListedDocument.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/config/KestrinFactories.h"
#include "platform/Utf8.h"
#include "platform/ui/GuiThread.h"
#include "platform/ui/View.h"

#include <QCoreApplication>
#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
using Clock = std::chrono::steady_clock;

// The count is how the timing loop learns that a listing has reached the document's views.
class CCountingView : public CView
{
public:
    void OnUpdate(CView*, LPARAM, CObject*) override { ++m_nUpdates; }
    int m_nUpdates = 0;
};

// Times the whole run of find, process start included, with the output discarded. Depth 1 yields
// the folder itself and its direct entries.
double PanelListFindSeconds(const std::string& dir)
{
    QProcess find;
    find.setStandardOutputFile(QProcess::nullDevice());
    const auto start = Clock::now();
    find.start(QStringLiteral("find"), {QString::fromStdString(dir), QStringLiteral("-maxdepth"),
                                        QStringLiteral("1"), QStringLiteral("-printf"),
                                        QStringLiteral("%s %T@ %p\\n")});
    find.waitForFinished(-1);
    return std::chrono::duration<double>(Clock::now() - start).count();
}
} // namespace

int RunPanelList(const std::vector<std::string>& args)
{
    if (args.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench panellist DIR [--rounds R]\n");
        return 2;
    }
    // The folder must come first; --rounds is read just when exactly three arguments are given,
    // otherwise 3 rounds are run.
    const std::string dir = args[0];
    int rounds = 3;
    if (args.size() == 3 && args[1] == "--rounds")
        rounds = std::max(1, std::atoi(args[2].c_str()));

    // Registered by address, so they are static and outlive this function.
    static ResourceEnumFolderFactory folders;
    static ResourceEnumFileFactory files;
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &files);
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);
    CVarkelDocManager manager;
    jobs.SetFolderRefresher(&manager);
    // Has to exist before the first listing: its handler for the finished command hands the result
    // over, and without it the wait below would not end.
    CFreeingMainWindow main;

    CDocSearchResults2In1 pair;
    // The pair lives on the stack, so it must not delete itself.
    pair.m_bAutoDelete = false;
    if (!pair.OnNewDocument())
        return 1;
    CDocSearchResults* doc = pair.GetLeftDocument();
    auto* view = new CCountingView;
    view->Create(nullptr, 1);
    doc->AddView(view);

    double bestDoc = 1e9, bestFind = 1e9;
    uint32_t rows = 0;
    for (int round = 0; round < rounds; ++round)
    {
        // The count is taken before OpenPath, so an update that arrives during the call is noticed
        // too.
        const int updates = view->m_nUpdates;
        const auto start = Clock::now();
        if (!doc->OpenPath(Utf8ToWide(dir)))
        {
            std::fprintf(stderr, "cannot list %s\n", dir.c_str());
            return 1;
        }
        // The finished job is handled on this thread, so events must be processed while waiting;
        // each pass waits at most 5 ms and then checks the count again.
        while (view->m_nUpdates == updates)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        // The clock is read first, so neither the row count nor the run of find adds to the
        // document's time.
        bestDoc = std::min(bestDoc, std::chrono::duration<double>(Clock::now() - start).count());
        rows = doc->GetDisplayStructure()->GetItemCount();
        bestFind = std::min(bestFind, PanelListFindSeconds(dir));
    }
    // One row is taken off, so 101 rows print as 100, and an empty list stays at 0. A ratio above
    // 1 means that find was faster.
    std::printf("panellist: %u rows; document %.3f s, find %.3f s, ratio %.2f\n",
                rows > 0 ? rows - 1 : 0, bestDoc, bestFind, bestDoc / bestFind);
    // The view was created with new and is deleted here, while the document it was added to still
    // exists.
    delete view;
    // Clears the pointer to the local manager before that goes out of scope.
    jobs.SetFolderRefresher(nullptr);
    return 0;
}
