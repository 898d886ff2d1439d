// varkel-ui-bench hexview FILE [--steps N]
//
// A file shown in the viewer's hex editor as the file manager's view-in-hex
// command does (offscreen): the milliseconds from the command to the first
// paint of the rows, of Ctrl+End, of a thumb drag to the middle, and the
// mean of N Page Down steps (1,000 by default), each up to its repaint.
// Compare with hexedit and vim -b in tmux (bench/scripts/hexview_peers.sh).
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "platform/Ids.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"
#include "viewers/hexview/ui/HexEditorVrk.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>

namespace
{
double Milliseconds(QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}
} // namespace

int RunHexView(const std::vector<std::string>& args)
{
    std::string path;
    int steps = 1000;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--steps" && i + 1 < args.size())
            steps = std::max(1, std::atoi(args[++i].c_str()));
        else
            path = args[i];
    }
    struct stat st = {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
    {
        std::fprintf(stderr, "usage: varkel-ui-bench hexview FILE [--steps N]\n");
        return 2;
    }
    CWinApp app(u"Varkel");
    QWidget host;
    CViewVarkelViewer* view = MakeBenchViewer(host);
    // The file's name first (a large file waits behind the size question).
    view->OpenFile(Utf8ToWide(path), false);
    QApplication::processEvents();

    CHexEditorVrk* hex = view->GetHexEditor();
    QElapsedTimer clock;
    FirstPaint paint(clock);
    hex->viewport()->installEventFilter(&paint);
    clock.start();
    view->SendMessage(WM_COMMAND, ID_VIEW_IN_HEX);
    while (paint.at < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double first = double(paint.at) / 1e6;

    hex->setFocus();
    clock.restart();
    QTest::keyClick(hex, Qt::Key_End, Qt::ControlModifier);
    hex->viewport()->repaint();
    const double end = Milliseconds(clock);

    clock.restart();
    QScrollBar* bar = hex->verticalScrollBar();
    bar->setSliderPosition((bar->minimum() + bar->maximum()) / 2);
    hex->viewport()->repaint();
    const double drag = Milliseconds(clock);

    QTest::keyClick(hex, Qt::Key_Home, Qt::ControlModifier);
    hex->viewport()->repaint();
    clock.restart();
    for (int i = 0; i < steps; ++i)
    {
        QTest::keyClick(hex, Qt::Key_PageDown);
        hex->viewport()->repaint();
    }
    const double pageDown = Milliseconds(clock) / steps;

    std::printf("first paint: %.2f ms\n", first);
    std::printf("ctrl+end: %.2f ms\n", end);
    std::printf("thumb to the middle: %.2f ms\n", drag);
    std::printf("page down: %.3f ms each (%d steps)\n", pageDown, steps);
    std::printf("rows: %s ... %s\n",
                QString::fromStdU16String(hex->GetRowEntry(0).address).toUtf8().constData(),
                QString::fromStdU16String(hex->GetRowEntry(hex->GetVisibleRows() - 1).address)
                    .toUtf8()
                    .constData());
    view->DestroyWindow();
    QApplication::processEvents();
    return 0;
}
