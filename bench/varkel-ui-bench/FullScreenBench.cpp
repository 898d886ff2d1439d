// varkel-ui-bench fullscreen [--rounds R]
// varkel-ui-bench bookmarkjump FILE OFFSET [--rounds R]
//
// fullscreen: the main window (its fourteen bars and five panes, every pane
// shown) entering and leaving full screen, each until the window has
// painted; mean and largest of R rounds.
//
// bookmarkjump: a bookmark at OFFSET of FILE; Ctrl+Shift+F2 in the main
// window with no viewer active, until the viewer that opens has painted
// with its caret at the mark, against `less +OFFSETP FILE` in tmux until
// the pane shows the marked line (tmux's own start-up included).
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/viewers/ViewerBenchHost.h"

#include "app/core/ProgramOptions.h"
#include "app/ui/VarkelDocManager.h"
#include "base/ProfileStore.h"
#include "mainframe/frame/DockingPanes.h"
#include "mainframe/frame/FrameSingleChild.h"
#include "mainframe/frame/MainFrame.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"
#include "viewers/Bookmarks.h"
#include "viewers/ui/DocVarkelViewer.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace
{
// Latches on the first Paint event that passes through it and returns false, so the widget still
// receives the event. Nothing resets the flag, so each measurement needs a fresh instance;
// TimeSwitch makes its own on the stack.
struct Painted : QObject
{
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        painted = painted || e->type() == QEvent::Paint;
        return false;
    }
};

// The loop stops one short of the end, so a trailing --rounds without a value yields the fallback.
// The result is at least 1 even for text that atoi reads as 0, and the callers rely on that: they
// divide by the sample count and index into the sorted samples.
int Rounds(const std::vector<std::string>& args, int fallback)
{
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--rounds")
            return std::max(1, std::atoi(args[i + 1].c_str()));
    return fallback;
}

// Opens the main window on a settings file in the caller's directory and returns it once it is
// exposed and active, or nullptr. The profile store and the options are process-wide, so they are
// cleared, loaded and pointed at that file before the frame is created. RunBookmarkJump calls this
// once per round with the same directory.
CMainFrame* OpenFrame(CWinApp& app, const QTemporaryDir& dir)
{
    const WString path = dir.filePath(QStringLiteral("Varkel.ini")).toStdU16String();
    GetProfileStore().Clear();
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.LoadIniFile(path);
    options.m_strSettingsFilePath = path;
    GetProfileStore().SetFilePath(path);
    CMainFrame::SetAdminProbe([] { return true; });
    CMainFrame* frame = CreateMainFrame();
    if (!frame->LoadFrame(IDR_MAINFRAME))
        return nullptr;
    frame->m_bStartingUp = 0;
    app.m_pMainWnd = frame;
    frame->resize(1280, 800);
    frame->show();
    // Waits until the window system has exposed the window, so that its first showing is not
    // counted in the first measured switch. It gives up with false after Qt's own timeout.
    if (!QTest::qWaitForWindowExposed(frame))
        return nullptr;
    QApplication::setActiveWindow(frame);
    QApplication::processEvents();
    return frame;
}

// Counterpart of OpenFrame. The app's pointer is cleared right after the destruction, so it does
// not go on naming a dead window when the next round opens another.
void CloseFrame(CWinApp& app, CMainFrame* frame)
{
    frame->DestroyWindow();
    app.m_pMainWnd = nullptr;
    // Objects released with deleteLater are not deleted by a plain processEvents call outside an
    // event loop, so their deletion events are sent explicitly. Without this, widgets of one round
    // would live on into the next.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Milliseconds of a switch until the window's next paint.
template <class Switch> double TimeSwitch(CMainFrame* frame, Switch doSwitch)
{
    // Any widget's paint counts: the frame itself is covered by its
    // children.
    Painted probe;
    // A filter on the application object sees the events of the main thread's objects before they
    // do. It goes in before the switch, so a paint made synchronously inside doSwitch counts too.
    qApp->installEventFilter(&probe);
    QElapsedTimer clock;
    clock.start();
    doSwitch();
    // A switch that causes no paint ends after about 5000 ms instead of hanging, and that time is
    // returned like any other. The clock is read after processEvents returns, so the handling of
    // the paint that set the flag is included.
    while (!probe.painted && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    qApp->removeEventFilter(&probe);
    return ms;
}

// Returns the start of the line holding the offset, which TimeLess then looks for in the pane. For
// offset 10000 it reads 8192 bytes from 5904 on, so the mark sits at index 4096 of the chunk and
// the search for the preceding newline runs back from index 4095.
std::string LineAt(const std::string& file, uint64_t offset)
{
    std::ifstream in(file, std::ios::binary);
    // The line that holds the offset: back to its start, at most 4 KiB.
    const uint64_t from = offset > 4096 ? offset - 4096 : 0;
    in.seekg(std::streamoff(from));
    std::string chunk(size_t(offset - from) + 4096, '\0');
    in.read(chunk.data(), std::streamsize(chunk.size()));
    // Near the end of the file fewer bytes arrive than asked for; cutting the chunk to the count
    // read keeps the zero padding out of the line.
    chunk.resize(size_t(in.gcount()));
    const size_t at = size_t(offset - from);
    // The search starts one byte before the mark, so a newline at the mark itself is taken as the
    // end of its line, not as the start of the next. When the chunk has no earlier newline, the
    // line begins at the chunk's first byte.
    const size_t begin = chunk.rfind('\n', at ? at - 1 : 0);
    std::string line = chunk.substr(begin == std::string::npos ? 0 : begin + 1);
    line = line.substr(0, line.find('\n'));
    // Forty bytes fit well within the 200 columns TimeLess gives the pane, so the text is not
    // broken by wrapping.
    return line.substr(0, 40);
}

// Prints the pane's visible text through tmux and searches it. Each call starts a shell and a tmux
// client, and this cost, more than the sleep in TimeLess, sets how finely the wait is sampled.
bool PaneShows(const std::string& session, const std::string& text)
{
    const std::string command = "tmux capture-pane -p -t " + session + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, got);
    ::pclose(pipe);
    return out.find(text) != std::string::npos;
}

// Milliseconds from starting less in a new tmux session to the pane
// showing the line; -1 when tmux or less is missing or it never shows.
double TimeLess(const std::string& file, uint64_t offset, const std::string& line)
{
    // The process id keeps the session name apart from that of another run on the same tmux
    // server.
    const std::string session = "vkbm" + std::to_string(::getpid());
    const auto start = std::chrono::steady_clock::now();
    const std::string command = "tmux new-session -d -s " + session + " -x 200 -y 50 \"less +" +
                                std::to_string(offset) + "P '" + file + "'\" 2>/dev/null";
    // With -d tmux returns once the session exists, so the status says nothing about less itself.
    // If less cannot run, the loop below finds no line and ends at its 30 second limit with -1.
    if (std::system(command.c_str()) != 0)
        return -1;
    double ms = -1;
    while (true)
    {
        // Taken before the capture, so the cost of the successful capture is left out: if the
        // clock reads 120 ms and the capture then takes 5 ms, the result is 120.
        const double elapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (PaneShows(session, line))
        {
            ms = elapsed;
            break;
        }
        if (elapsed > 30000)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Runs after a timeout as well as after a success, so no session is left holding the file
    // open.
    std::system(("tmux kill-session -t " + session + " 2>/dev/null").c_str());
    return ms;
}
} // namespace

int RunFullScreen(const std::vector<std::string>& args)
{
    const int rounds = Rounds(args, 20);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    CWinApp app(u"Varkel");
    CMainFrame* frame = OpenFrame(app, dir);
    if (!frame)
        return 1;
    // Turns auto-hide off for every pane, so that all of them take part in the layout being
    // switched.
    for (const auto& pane : frame->GetPaneManager().GetPanes())
        frame->GetPaneManager().SetAutoHide(pane.get(), false);
    QApplication::processEvents();
    std::vector<double> enter, leave;
    // Entering and leaving alternate, so each switch starts from the state the previous one left
    // and both lists end with the same length.
    for (int i = 0; i < rounds; ++i)
    {
        enter.push_back(TimeSwitch(frame, [&] { frame->EnterFullScreen(); }));
        leave.push_back(TimeSwitch(frame, [&] { frame->LeaveFullScreen(); }));
    }
    auto report = [](const char* what, const std::vector<double>& v)
    {
        double sum = 0;
        for (double ms : v)
            sum += ms;
        std::printf("%s: mean %.2f ms, max %.2f ms (%zu rounds)\n", what, sum / double(v.size()),
                    *std::max_element(v.begin(), v.end()), v.size());
    };
    std::printf("bars: %zu, panes: %zu\n", frame->GetCommandBars().size(),
                frame->GetPaneManager().GetPanes().size());
    report("enter", enter);
    report("leave", leave);
    CloseFrame(app, frame);
    return 0;
}

int RunBookmarkJump(const std::vector<std::string>& args)
{
    // Whatever is not --rounds or the value after it counts as positional: the file first, then
    // the offset. Rounds reads the option itself from the full argument list.
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--rounds")
            ++i;
        else
            plain.push_back(args[i]);
    if (plain.size() < 2)
    {
        std::fprintf(stderr, "usage: varkel-ui-bench bookmarkjump FILE OFFSET [--rounds R]\n");
        return 2;
    }
    const std::string file = plain[0];
    const uint64_t offset = std::strtoull(plain[1].c_str(), nullptr, 10);
    const int rounds = Rounds(args, 3);
    // Read once, ahead of the measurements, so this file access falls in neither program's time.
    const std::string line = LineAt(file, offset);

    PrepareBenchViewerFilters();
    // The viewer template names its classes: using them links them in.
    for (const CRuntimeClass* linked : {RUNTIME_CLASS(CFrameSingleChild),
                                        RUNTIME_CLASS(CDocVarkelViewer),
                                        RUNTIME_CLASS(CViewVarkelViewer)})
        if (CRuntimeClass::FromName(linked->m_lpszClassName) != linked)
            return 1;
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    // The app, its document manager and the templates serve all rounds; only the frame is made
    // anew, so each jump starts with no viewer open.
    CWinApp app(u"Varkel");
    auto* docs = new CVarkelDocManager;
    app.m_pDocManager = docs;
    AddVarkelDocTemplates(*docs);
    std::vector<double> ours;
    for (int i = 0; i < rounds; ++i)
    {
        CMainFrame* frame = OpenFrame(app, dir);
        if (!frame)
            return 1;
        // Shown as text whatever its size (the setting a user of big files
        // sets), not behind the big-file question.
        CProgramOptions::GetInstance().m_nDisplaySizeInfo = UINT64_MAX;
        // The bookmark list is process-wide; emptying it leaves the mark added below as the one
        // place to jump to.
        GetBookmarks().Clear();
        Bookmark mark;
        mark.SetPath(Utf8ToWide(file));
        mark.m_offset = offset;
        GetBookmarks().Add(mark, true);
        QElapsedTimer clock;
        clock.start();
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : frame, Qt::Key_F2, Qt::ControlModifier | Qt::ShiftModifier);
        CViewVarkelViewer* view = nullptr;
        // Pumps events until the first view of the active child is a viewer whose caret is at the
        // mark, for at most 10 seconds. The view is looked up afresh on each pass because the
        // child may not exist yet or may still change. On a timeout it keeps the last lookup,
        // which the two checks below tell apart: no viewer, or a caret elsewhere.
        while (clock.elapsed() < 10000)
        {
            CMDIChildWnd* child = frame->MDIGetActive();
            CDocument* doc = child ? child->GetActiveDocument() : nullptr;
            view = doc && !doc->GetViews().empty()
                       ? dynamic_cast<CViewVarkelViewer*>(doc->GetViews().front())
                       : nullptr;
            if (view && view->GetCaretOffset() == int64_t(offset))
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        }
        if (!view)
        {
            std::fprintf(stderr, "bookmarkjump: no viewer came up\n");
            return 1;
        }
        if (view->GetCaretOffset() != int64_t(offset))
            std::fprintf(stderr, "bookmarkjump: the caret is at %lld\n",
                         static_cast<long long>(view->GetCaretOffset()));
        // repaint() draws before it returns, so the clock read next includes the painted text;
        // update() would only queue it.
        if (QWidget* text = view->GetWidget())
            text->repaint();
        ours.push_back(double(clock.nsecsElapsed()) / 1e6);
        // The documents go first, while the frame that holds their child windows still exists.
        app.CloseAllDocuments(false);
        CloseFrame(app, frame);
    }
    std::vector<double> less;
    for (int i = 0; i < rounds; ++i)
        less.push_back(TimeLess(file, offset, line));
    std::sort(ours.begin(), ours.end());
    std::sort(less.begin(), less.end());
    // The middle element of the sorted times; with an even count it is the upper of the two, such
    // as index 2 of 4.
    const double a = ours[ours.size() / 2];
    const double b = less[less.size() / 2];
    std::printf("line at the mark: %s\n", line.c_str());
    std::printf("varkel: median %.1f ms to the viewer painted at the mark (%d rounds)\n", a, rounds);
    // Failed runs are -1 and sort to the front, so the median turns negative only when enough of
    // them fail: with 3 rounds it is index 1, which takes two failures.
    if (b < 0)
        std::printf("less in tmux: not measured (tmux or less missing)\n");
    else
        std::printf("less in tmux: median %.1f ms to the line shown; ratio %.2f\n", b, a / b);
    // The front element is the fastest run only if none failed. A single -1 would land there, so
    // the line is then left out.
    if (b >= 0 && less.front() > 0)
        std::printf("best: varkel %.1f ms, less %.1f ms; ratio %.2f\n", ours.front(), less.front(),
                    ours.front() / less.front());
    return 0;
}
