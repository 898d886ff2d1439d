// varkel-ui-bench tree [DIR] [--make N] [--rounds R]: the folder tree
// expands DIR, timed from the expand to the first paint with the whole
// level inserted, against `find DIR -mindepth 1 -maxdepth 1 -type d -printf
// '%f\n' | sort` in the same run (the ratio is the figure). Without DIR a
// folder of N subfolders (5,000 by default) is made on tmpfs (/dev/shm when
// there is one). Also: TunnelToPath 30 levels deep, and the longest pause
// of the event loop while the level fills.
#include "bench/varkel-ui-bench/Commands.h"

#include "filemanager/tree/ui/ShellTreeCtrl.h"
#include "platform/Utf8.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Compares how long the folder tree takes to show one level with how long a shell pipeline takes
// to list the same folder. Each round of RunTree calls TimeFind and then TimeExpand on the same
// path, and TreeMedian reduces the collected times to the printed figures. TimeExpand builds a new
// tree control each time and stops its clock through PaintSeen, which counts a paint only after
// the level-filled callback has armed it. A second set of rounds then times TunnelToPath in a
// nested folder chain made for it.
class PaintSeen : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && armed)
            painted = true;
        // The filter sees the paint event before the viewport handles it; returning false passes
        // it on, so the drawing still happens.
        return false;
    }
    bool armed = false;
    bool painted = false;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: 1, 2, 3, 4 picks index 2, which is 3.
double TreeMedian(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Wraps the text in single quotes for the shell. A quote inside closes the string, adds an escaped
// quote and opens it again, so it's becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The milliseconds include starting the shell and both programs. A nonzero status gives -1, which
// RunTree's ratio guard turns into 0.
double TimeFind(const std::string& dir)
{
    QElapsedTimer timer;
    timer.start();
    const std::string command = "find " + Quote(dir) +
                                " -mindepth 1 -maxdepth 1 -type d -printf '%f\\n' | sort >/dev/null";
    if (std::system(command.c_str()) != 0)
        return -1;
    return timer.nsecsElapsed() / 1e6;
}

struct ExpandFigures
{
    double ms = 0;
    double longestPauseMs = 0;
    int rows = 0;
};

ExpandFigures TimeExpand(const std::string& dir)
{
    ExpandFigures figures;
    CShellTreeCtrl tree(nullptr, nullptr,
                        std::make_unique<FolderTree>(dir, std::vector<MountEntry>{}));
    tree.resize(400, 700);
    tree.show();
    QCoreApplication::processEvents();
    PaintSeen paint;
    tree.viewport()->installEventFilter(&paint);
    TreeNode* top = tree.GetTree().Top().children.front().get();
    bool filled = false;
    // A paint that came before the rows were in must not end the wait, so the flag is cleared and
    // armed only when this node's level is filled. Other nodes are ignored.
    tree.m_onLevelFilled = [&](TreeNode& node)
    {
        if (&node == top)
        {
            filled = true;
            paint.painted = false;
            paint.armed = true;
        }
    };
    // The event loop's pauses, seen by a timer that wants to run every ms.
    QElapsedTimer gap;
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout,
                     [&]
                     {
                         // Each tick measures the time since the one before, so an idle loop reads
                         // about 1 ms and a 40 ms block reads about 40.
                         longest = std::max(longest, gap.nsecsElapsed() / 1e6);
                         gap.restart();
                     });
    QElapsedTimer timer;
    timer.start();
    gap.start();
    tick.start();
    tree.expand(tree.IndexOf(top));
    // Both conditions are needed: the level filled and a paint after it. After 60 s the wait ends
    // regardless.
    while (!(filled && paint.painted) && timer.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    figures.ms = timer.nsecsElapsed() / 1e6;
    tick.stop();
    figures.longestPauseMs = longest;
    figures.rows = int(top->children.size());
    return figures;
}
} // namespace

int RunTree(const std::vector<std::string>& args)
{
    std::string dir;
    int make = 5000;
    int rounds = 5;
    for (size_t i = 0; i < args.size(); ++i)
    {
        // The clamp to 1 also covers text that is not a number, which atoi turns into 0.
        if (args[i] == "--make" && i + 1 < args.size())
            make = std::max(1, std::atoi(args[++i].c_str()));
        else if (args[i] == "--rounds" && i + 1 < args.size())
            rounds = std::max(1, std::atoi(args[++i].c_str()));
        else
            dir = args[i];
    }
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm")
                                                                    : QDir::tempPath();
    // Its destructor removes the folder with everything made in it, so it has to live until the
    // rounds are over.
    QTemporaryDir made(base + QStringLiteral("/varkel-tree-bench-XXXXXX"));
    if (dir.empty())
    {
        if (!made.isValid())
            return 1;
        dir = made.path().toStdString();
        for (int i = 0; i < make; ++i)
            QDir().mkdir(made.filePath(QStringLiteral("folder-%1").arg(i)));
    }

    std::vector<double> ours, find, pauses;
    int rows = 0;
    for (int r = 0; r < rounds; ++r)
    {
        find.push_back(TimeFind(dir));
        const ExpandFigures f = TimeExpand(dir);
        ours.push_back(f.ms);
        pauses.push_back(f.longestPauseMs);
        rows = f.rows;
    }
    const double ourMs = TreeMedian(ours), findMs = TreeMedian(find);
    // The ratio divides medians, so 12 ms against 8 ms prints 1.50.
    std::printf("tree expand %s: %d rows, %.2f ms to the level painted; find | sort %.2f ms; "
                "ratio %.2f\n",
                dir.c_str(), rows, ourMs, findMs, findMs > 0 ? ourMs / findMs : 0.0);
    std::printf("tree expand: longest event-loop pause while filling %.2f ms (median of %d)\n",
                TreeMedian(pauses), rounds);

    // TunnelToPath 30 levels deep, each level new to the tree.
    QTemporaryDir deep(base + QStringLiteral("/varkel-tree-deep-XXXXXX"));
    if (!deep.isValid())
        return 1;
    QString path = deep.path();
    for (int i = 0; i < 30; ++i)
        path += QStringLiteral("/level-%1").arg(i);
    QDir().mkpath(path);
    std::vector<double> tunnels;
    for (int r = 0; r < rounds; ++r)
    {
        // A new tree each round keeps levels loaded by the previous round from shortening the
        // tunnel.
        CShellTreeCtrl tree(nullptr, nullptr,
                            std::make_unique<FolderTree>(deep.path().toStdString(),
                                                         std::vector<MountEntry>{}));
        tree.resize(400, 700);
        tree.show();
        QCoreApplication::processEvents();
        QElapsedTimer timer;
        timer.start();
        const bool done = tree.TunnelToPath(path.toStdU16String());
        tunnels.push_back(timer.nsecsElapsed() / 1e6);
        if (!done)
            std::fprintf(stderr, "tree: the tunnel failed\n");
        // Listings still pending after the tunnel are served outside the timed part, before this
        // round's tree is destroyed.
        while (tree.PendingListings() > 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    std::printf("tree tunnel 30 levels: %.2f ms (median of %d)\n", TreeMedian(tunnels), rounds);
    return 0;
}
