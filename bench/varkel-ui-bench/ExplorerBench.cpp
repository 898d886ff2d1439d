// varkel-ui-bench explorer [--files N] [--rounds R]: Ctrl+E in a two-panel
// window over two folders of N files each (10^4 by default), timed from the
// command to the first paint of both panels of the new window with their
// whole listings (the new window, its two panels, both folder-display jobs,
// the hand-over and the binding to the lists). No peer: the figure stands
// alone against its goal of half a second.
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ProfileStore.h"
#include "filemanager/panel/ViewPicturesList.h"
#include "filemanager/shell/list/ListCtrl4Shell.h"
#include "jobs/core/JobWindows.h"
#include "jobs/core/SearcherMain.h"
#include "jobs/core/ThreadsManager.h"
#include "jobs/model/DataDisplay4Shell.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "kestrin/walk/ResourceEnumAbstractFactory.h"
#include "kestrin/walk/ResourceEnumFile.h"
#include "kestrin/walk/ResourceEnumFolder.h"
#include "mainframe/children/Frame2Columns.h"
#include "mainframe/config/KestrinFactories.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/CommandIds.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace
{
// Notes the first paint of a panel's rows once all of them are bound.
class RowsPainted : public QObject
{
public:
    // The panel is borrowed and must outlive the filter's use; rows is the full count with the
    // parent row, so 10000 files make 10001.
    RowsPainted(CViewPicturesList* panel, uint32_t rows) : m_panel(panel), m_rows(rows) {}
    // Sits on the viewport of the list, where the paint events of the rows arrive. Paints of an
    // empty or half-filled list leave the flag false, and once it is true later paints are not
    // examined. Returning false lets the viewport go on and draw; true would swallow the event.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted)
        {
            CDataDisplay4Shell* model = m_panel->GetDisplayStructure();
            // Both counts are needed, since the model can hold every row while the list is not yet
            // bound to it: 10001 rows in the model and 0 in the list is no finished paint.
            painted = model && model->GetItemCount() >= m_rows &&
                      uint32_t(m_panel->GetShellList()->GetItemCount()) >= m_rows;
        }
        return false;
    }
    bool painted = false;

private:
    CViewPicturesList* m_panel;
    uint32_t m_rows;
};

// Writes file-0.txt, file-1.txt and so on, each holding its own number, and gives up at the first
// one that fails.
bool MakeFolder(const QString& path, int files)
{
    if (!QDir().mkpath(path))
        return false;
    for (int i = 0; i < files; ++i)
    {
        std::ofstream out((path + QStringLiteral("/file-%1.txt").arg(i)).toStdString());
        out << i;
        // A stream that did not open is in a failed state as well, so this one test covers both
        // opening and writing.
        if (!out)
            return false;
    }
    return true;
}

// Tests the condition before the time limit, so one that already holds returns true without any
// event being processed. The limit is looked at between rounds of events, so a single long handler
// can overrun it.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done())
    {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}
} // namespace

// Builds the application around a temporary folder, opens one two-panel window as the starting
// point, then opens, times and closes a new window per round.
int RunExplorer(const std::vector<std::string>& args)
{
    int files = 10000;
    int rounds = 5;
    // Ends one short of the last argument so that args[i + 1] exists. A value is not skipped:
    // after "--files 500" the next turn looks at "500", which matches no option.
    for (size_t i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "--files")
            files = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
    }
    // Declared before the application object, so it is destroyed after it, and the folders are
    // removed once the windows are gone.
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const QString left = dir.filePath(QStringLiteral("left"));
    const QString right = dir.filePath(QStringLiteral("right"));
    if (!MakeFolder(left, files) || !MakeFolder(right, files))
    {
        std::fprintf(stderr, "explorer: cannot make the folders under %s\n",
                     qPrintable(dir.path()));
        return 1;
    }

    const WString ini = dir.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
    // The settings store is emptied and pointed at a file in the temporary folder, which keeps the
    // user's own settings out of the run.
    GetProfileStore().Clear();
    CProgramOptions::GetInstance().LoadIniFile(ini);
    CProgramOptions::GetInstance().m_strSettingsFilePath = ini;
    GetProfileStore().SetFilePath(ini);

    static ResourceEnumFolderFactory folders;
    static ResourceEnumFileFactory fileEnum;
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?folder", &folders);
    GetResourceEnumAbstractFactory()->RegisterFactory(u"*?file", &fileEnum);
    GetSpiderProcessorAbstractFactory().AddFactory(new SpiderProcessorFactory, true);
    CThreadsManager& jobs = CThreadsManager::GetInstance();
    jobs.SetWorkerMain(threadDisplayFolder, SearcherMain);

    CWinApp app(u"Varkel");
    auto* docs = new CVarkelDocManager;
    app.m_pDocManager = docs;
    AddVarkelDocTemplates(*docs);
    jobs.SetFolderRefresher(docs);
    // A fixed answer makes the run independent of the account it is started under. It is set
    // before the main frame is made and taken back at the end.
    CMainFrame::SetAdminProbe([] { return true; });
    CMainFrame* main = CreateMainFrame();
    if (!main->LoadFrame(IDR_MAINFRAME))
        return 1;
    main->m_bStartingUp = 0;
    app.m_pMainWnd = main;
    main->resize(1280, 800);
    main->show();

    // The window Ctrl+E starts from.
    auto* source = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
    // dynamic_cast gives null for another type, so the single test below covers a window that did
    // not open and one of the wrong kind.
    auto* sourceFrame = source ? dynamic_cast<CFrame2Columns*>(source->m_pFrame) : nullptr;
    if (!sourceFrame)
    {
        std::fprintf(stderr, "explorer: no two-panel window\n");
        return 1;
    }
    source->SetSplitterPercent(50);
    source->GetRightDocument()->OpenPath(right.toStdU16String());
    source->GetLeftDocument()->OpenPath(left.toStdU16String());
    const uint32_t rows = uint32_t(files) + 1; // and the parent row
    // Holds when the models of both panels have every row; a panel without a model yet counts as
    // not listed.
    auto listed = [rows](CFrame2Columns* frame)
    {
        for (int column = 0; column < 2; ++column)
        {
            CViewPicturesList* panel = frame->GetPanel(column);
            CDataDisplay4Shell* model = panel ? panel->GetDisplayStructure() : nullptr;
            if (!model || model->GetItemCount() < rows)
                return false;
        }
        return true;
    };
    // The first window has to finish before the rounds start, or its folder jobs would run on into
    // the first timing.
    if (!WaitFor([&] { return listed(sourceFrame); }, 60000))
    {
        std::fprintf(stderr, "explorer: the first window never listed its folders\n");
        return 1;
    }

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round)
    {
        // The command acts from the active window, so the source window is brought back after the
        // previous round's one was closed. The events of this switch are handled before the clock
        // starts.
        sourceFrame->MDIActivate();
        sourceFrame->GetPanel(0)->SetFocus();
        QCoreApplication::processEvents();
        // Without this snapshot, a command that opened nothing would leave an old window active,
        // and that one would be measured as if it were new.
        const std::vector<CMDIChildWnd*> before = main->GetChildFrames();
        QElapsedTimer timer;
        timer.start();
        main->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(ID_VIEW_FILES_EXPLORER), 0), 0);
        auto* frame = dynamic_cast<CFrame2Columns*>(main->MDIGetActive());
        if (!frame || std::find(before.begin(), before.end(), frame) != before.end())
        {
            std::fprintf(stderr, "explorer: Ctrl+E opened no window\n");
            return 1;
        }
        // Installed before the event loop runs again, so the paints that WaitFor lets through are
        // seen by the filters.
        RowsPainted leftPaint(frame->GetPanel(0), rows);
        RowsPainted rightPaint(frame->GetPanel(1), rows);
        frame->GetPanel(0)->GetShellList()->GetView()->viewport()->installEventFilter(&leftPaint);
        frame->GetPanel(1)->GetShellList()->GetView()->viewport()->installEventFilter(&rightPaint);
        if (!WaitFor([&] { return leftPaint.painted && rightPaint.painted; }, 60000))
        {
            std::fprintf(stderr, "explorer: the new window never painted its listings\n");
            return 1;
        }
        // Nanoseconds to seconds: 250,000,000 becomes 0.25.
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
        // The filters hold plain pointers to the panels, so they come off before the window with
        // those panels is closed.
        frame->GetPanel(0)->GetShellList()->GetView()->viewport()->removeEventFilter(&leftPaint);
        frame->GetPanel(1)->GetShellList()->GetView()->viewport()->removeEventFilter(&rightPaint);
        frame->SendMessage(WM_CLOSE);
        // Jobs of the closed window are waited out here, outside the timing, so that they do not
        // weigh on the next round.
        WaitFor([&] { return jobs.GetJobCount() == 0; }, 60000);
        // processEvents alone does not carry out deleteLater() when no event loop is running, so
        // the deferred deletions are sent explicitly; otherwise closed windows would pile up from
        // round to round.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // times has at least one entry here, because rounds is 1 or more and a failed round returns
    // early, so min_element may be dereferenced.
    std::printf("explorer: %d files a panel; Ctrl+E to both panels painted: best %.3f s, median "
                "of %d %.3f s (goal under 0.5 s)\n",
                files, *std::min_element(times.begin(), times.end()), rounds, Median(times));

    // Taken down in order: documents first, then the jobs still running, then the main window.
    app.CloseAllDocuments(false);
    WaitFor([&] { return jobs.GetJobCount() == 0; }, 60000);
    main->DestroyWindow();
    app.m_pMainWnd = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // docs was the refresher; the pointer is cleared after the last job while the application
    // object is still alive.
    jobs.SetFolderRefresher(nullptr);
    CMainFrame::SetAdminProbe(nullptr);
    return 0;
}
