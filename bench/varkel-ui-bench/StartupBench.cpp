// varkel-ui-bench startup: the main window from its constructor to its
// first painted frame (the plug-in walk, the icon look-ups and the bars
// included), over an empty and over a populated settings file, and the
// resident memory afterwards.
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/ProgramOptions.h"
#include "base/ProfileStore.h"
#include "base/Strings.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/ui/WinApp.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <unistd.h>

namespace
{
// Stops the clock at the window's first paint.
class StartupFirstPaint : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

double ResidentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

void LoadSettings(const WString& path)
{
    GetProfileStore().Clear();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.LoadIniFile(path);
    options.m_strSettingsFilePath = path;
    GetProfileStore().SetFilePath(path);
}

// One start: milliseconds from the constructor to the first paint.
double StartOnce(CWinApp& app, bool populate)
{
    QElapsedTimer timer;
    timer.start();
    CMainFrame* frame = CreateMainFrame();
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return -1;
    frame->m_bStartingUp = 0;
    app.m_pMainWnd = frame;
    StartupFirstPaint probe;
    frame->installEventFilter(&probe);
    frame->resize(1280, 800);
    frame->show();
    while (!probe.painted)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    frame->removeEventFilter(&probe);
    if (populate)
    {
        // A used layout: two panes pinned, bars shown, a search history.
        CProgramOptions& options = CProgramOptions::GetInstance();
        for (int i = 0; i < 50; ++i)
            options.m_mapSearchHistory[u"query " + AsciiToWide(std::to_string(i))] = u"";
        frame->GetPaneManager().SetAutoHide(frame->FindPane(ID_PANE_OUTPUT), false);
        frame->GetPaneManager().SetAutoHide(frame->FindPane(ID_PANE_SIMPLE_SEARCH), false);
        frame->GetCommandBar(359)->show();
    }
    frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    return ms;
}

double StartupMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}
} // namespace

int RunStartup(const std::vector<std::string>& args)
{
    int rounds = 5;
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            rounds = std::max(1, std::atoi(args[i + 1].c_str()));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    CWinApp app(u"Varkel");
    CMainFrame::SetAdminProbe([] { return true; });
    const WString emptyPath = dir.filePath(QStringLiteral("empty/Varkel.ini")).toStdU16String();
    const WString usedPath = dir.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
    QDir(dir.path()).mkdir(QStringLiteral("empty"));

    // The populated file: one run that leaves a used layout behind.
    LoadSettings(usedPath);
    const double cold = StartOnce(app, true);

    std::vector<double> empty;
    std::vector<double> used;
    for (int i = 0; i < rounds; ++i)
    {
        LoadSettings(emptyPath);
        empty.push_back(StartOnce(app, false));
        QFile::remove(QString::fromStdU16String(emptyPath));
        LoadSettings(usedPath);
        used.push_back(StartOnce(app, false));
    }
    std::printf("startup to first paint: first in the process (cold) %.1f ms; median of %d: "
                "empty settings %.1f ms, populated settings %.1f ms; resident memory after "
                "%.1f MiB\n",
                cold, rounds, StartupMedian(empty), StartupMedian(used), ResidentMiB());
    return 0;
}
