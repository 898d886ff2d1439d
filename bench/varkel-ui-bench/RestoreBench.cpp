// varkel-ui-bench restore: the application started in this process (its
// own windows of the last run not reopened), W two-panel windows over
// folders of F files each and W viewers of M MB files opened; then the
// recording of the open windows as the close makes it, every window
// closed, and the restore from those records until every window stands
// again (each panel's listing bound, each viewer open). No peer: absolute
// times.
#include "bench/varkel-ui-bench/Commands.h"

#include "app/core/ProgramOptions.h"
#include "app/shell/OpenWindows.h"
#include "app/shell/VarkelApp.h"
#include "app/ui/VarkelDocManager.h"
#include "jobs/ui/DocSearchResults.h"
#include "jobs/ui/DocSearchResults2In1.h"
#include "platform/ui/MDIWnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>

namespace
{
bool RestoreWaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done())
    {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

CMDIFrameWnd* MdiFrame(CVarkelApp& app)
{
    return dynamic_cast<CMDIFrameWnd*>(static_cast<CWnd*>(app.m_pMainWnd));
}

// Every window of the records stands: two-panel windows listed, viewers open.
bool AllStanding(CVarkelApp& app, size_t expected)
{
    CMDIFrameWnd* frame = MdiFrame(app);
    if (!frame || frame->GetChildFrames().size() < expected)
        return false;
    for (CMDIChildWnd* child : frame->GetChildFrames())
    {
        CDocument* doc = child ? child->GetActiveDocument() : nullptr;
        if (!doc)
            return false;
        auto* list = dynamic_cast<CDocSearchResults*>(doc);
        auto* pair = list ? dynamic_cast<CDocSearchResults2In1*>(list->m_pOwnerDocument)
                          : dynamic_cast<CDocSearchResults2In1*>(doc);
        if (pair && (!pair->GetLeftDocument()->GetDisplayStructure() ||
                     !pair->GetRightDocument()->GetDisplayStructure()))
            return false;
    }
    return true;
}

bool RestoreMakeFiles(const QString& root, int windows, int files, int megabytes)
{
    for (int w = 0; w < windows; ++w)
    {
        const QString folder = root + QStringLiteral("/folder%1").arg(w);
        if (!QDir().mkpath(folder))
            return false;
        for (int f = 0; f < files; ++f)
        {
            QFile file(folder + QStringLiteral("/file%1.txt").arg(f));
            if (!file.open(QIODevice::WriteOnly))
                return false;
        }
    }
    // One text file, the other viewers' paths linked to it: distinct paths,
    // so that no viewer is reused, for the price of one write.
    const QString first = root + QStringLiteral("/view0.txt");
    QFile text(first);
    if (!text.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line = QByteArray(79, 'x') + '\n';
    QByteArray block;
    for (int i = 0; i < 1 << 13; ++i)
        block += line;
    for (qint64 written = 0; written < qint64(megabytes) << 20; written += block.size())
        if (text.write(block) != block.size())
            return false;
    text.close();
    for (int w = 1; w < windows; ++w)
        if (::link(QFile::encodeName(first).constData(),
                   QFile::encodeName(root + QStringLiteral("/view%1.txt").arg(w)).constData()) != 0)
            return false;
    return true;
}
} // namespace

int RunRestore(const std::vector<std::string>& args)
{
    int windows = 10;
    int files = 10000;
    int megabytes = 100;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--windows" && i + 1 < args.size())
            windows = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--files" && i + 1 < args.size())
            files = std::max(0, std::atoi(args[++i].c_str()));
        else if (args[i] == "--mb" && i + 1 < args.size())
            megabytes = std::max(1, std::atoi(args[++i].c_str()));
        else
        {
            std::fprintf(stderr, "varkel-ui-bench restore: unexpected '%s'\n", args[i].c_str());
            return 2;
        }
    }
    QTemporaryDir dir;
    if (!dir.isValid() || !RestoreMakeFiles(dir.path(), windows, files, megabytes))
    {
        std::fprintf(stderr, "varkel-ui-bench restore: cannot make the files\n");
        return 1;
    }
    const auto at = [&](const QString& name) { return (dir.path() + name).toStdU16String(); };

    CVarkelApp app;
    app.SetCommandLine({"varkel"});
    app.SetRestoreDocumentsHook([] {});
    if (!app.InitInstance())
        return 1;
    // Settings of this run stay in its own folder.
    CProgramOptions::GetInstance().m_strSettingsFilePath = at(QStringLiteral("/Varkel.ini"));
    CVarkelDocManager* docs = app.GetVarkelDocManager();
    CMDIFrameWnd* frame = MdiFrame(app);
    if (!docs || !frame)
    {
        std::fprintf(stderr, "varkel-ui-bench restore: no %s\n",
                     !docs ? "document manager" : "main window");
        return 1;
    }
    RestoreWaitFor([] { return false; }, 200);
    app.CloseAllDocuments(false);
    for (int w = 0; w < windows; ++w)
    {
        auto* pair = dynamic_cast<CDocSearchResults2In1*>(docs->OpenNewFilesManager());
        if (!pair)
            return 1;
        const WString folder = at(QStringLiteral("/folder%1").arg(w));
        pair->GetRightDocument()->OpenPath(folder);
        pair->GetLeftDocument()->OpenPath(folder);
        docs->OpenInViewer(at(QStringLiteral("/view%1.txt").arg(w)), ViewPosition());
    }
    const size_t expected = size_t(windows) * 2;
    if (!RestoreWaitFor([&] { return AllStanding(app, expected); }, 120000))
    {
        std::fprintf(stderr, "varkel-ui-bench restore: the windows did not open\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    RecordOpenWindows();
    const double recordMs = double(clock.nsecsElapsed()) / 1e6;
    const size_t records = CProgramOptions::GetInstance().m_vecDocuments2Load.size();

    app.CloseAllDocuments(false);
    RestoreWaitFor([&] { return frame->GetChildFrames().empty(); }, 10000);
    clock.restart();
    RestoreOpenWindows();
    const bool standing = RestoreWaitFor([&] { return AllStanding(app, expected); }, 120000);
    const double restoreMs = double(clock.nsecsElapsed()) / 1e6;

    std::printf("windows: %d two-panel over %d files each, %d viewers of %d MB\n", windows, files,
                windows, megabytes);
    std::printf("recording at close: %.3f ms, %zu records\n", recordMs, records);
    std::printf("restore to every window standing: %.3f ms, %zu windows%s\n", restoreMs,
                frame->GetChildFrames().size(), standing ? "" : " (timed out)");
    app.CloseAllDocuments(false);
    app.ExitInstance();
    // No event loop ran: windows closed with deleteLater (the start-up
    // picture among them) go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return standing ? 0 : 1;
}
