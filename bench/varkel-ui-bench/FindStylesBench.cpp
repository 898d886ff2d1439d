// varkel-ui-bench findstyles [--switches N] [--opens N]
//
// The find dialog switching round its four styles, each switch to the
// dialog laid out and repainted, against a repaint of the same dialog with
// no switch; and the drive popup with 51 drives, from its opening (the
// items built behind the placeholder) to its first paint, against a plain
// QMenu filled with 51 actions of the same texts on its opening. Each
// figure is the mean and the worst of N (200 by default) and its ratio
// against the peer from the same run.
#include "app/core/ProgramOptions.h"
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/varkel-ui-bench/PaneFindDialog.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "jobs/find/FindFileStyles.h"
#include "jobs/find/ui/FindFileDlg.h"
#include "mainframe/frame/ControlPopupCfg.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
struct Spread
{
    double mean = 0, worst = 0; // milliseconds
};

// Runs step n times; step returns its own milliseconds.
Spread Measure(int n, const std::function<double()>& step)
{
    Spread s;
    for (int i = 0; i < n; ++i)
    {
        const double ms = step();
        s.mean += ms;
        s.worst = std::max(s.worst, ms);
    }
    s.mean /= n;
    return s;
}

// From popup() to the menu's first paint, then closed.
double OpenToPaint(QMenu& menu)
{
    QElapsedTimer clock;
    FirstPaint paint(clock);
    menu.installEventFilter(&paint);
    clock.start();
    menu.popup(QPoint(100, 100));
    while (paint.at < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    menu.removeEventFilter(&paint);
    menu.hide();
    QApplication::processEvents();
    return double(paint.at) / 1e6;
}

void Print(const char* what, const Spread& ours, const Spread& peer, const char* peerName)
{
    std::printf("%s: mean %.3f ms, worst %.3f ms; %s mean %.3f ms, worst %.3f ms; ratio %.2f\n",
                what, ours.mean, ours.worst, peerName, peer.mean, peer.worst,
                ours.mean / peer.mean);
}
} // namespace

int RunFindStyles(const std::vector<std::string>& args)
{
    int switches = 200, opens = 200;
    for (size_t i = 0; i + 1 < args.size(); i += 2)
    {
        if (args[i] == "--switches")
            switches = std::max(1, std::atoi(args[i + 1].c_str()));
        else if (args[i] == "--opens")
            opens = std::max(1, std::atoi(args[i + 1].c_str()));
        else
        {
            std::fprintf(stderr, "usage: varkel-ui-bench findstyles [--switches N] [--opens N]\n");
            return 2;
        }
    }
    if (args.size() % 2 != 0)
    {
        std::fprintf(stderr, "usage: varkel-ui-bench findstyles [--switches N] [--opens N]\n");
        return 2;
    }
    CWinApp app(u"Varkel");
    CProgramOptions& options = CProgramOptions::GetInstance();
    options.m_nFindFileDlgStyle = 0; // Find in Files

    // The dialog as the find pane holds it.
    CView host;
    CFindFileDlg* dialog = ShowPaneFindDialog(host, 560, 720);
    if (!dialog)
        return 1;
    dialog->show();
    QTest::qWait(50); // the dialog's first layout
    int style = 0;
    int missed = 0; // switches the dialog did not take
    const Spread switching = Measure(switches,
                                     [&]
                                     {
                                         style = (style + 1) % findfile::kStyleCount;
                                         QElapsedTimer clock;
                                         clock.start();
                                         dialog->SetDlgStyle(style);
                                         QApplication::processEvents(); // the layout requests
                                         dialog->repaint();
                                         const double ms = double(clock.nsecsElapsed()) / 1e6;
                                         missed += dialog->GetDlgStyle() != style;
                                         return ms;
                                     });
    const Spread repaint = Measure(switches,
                                   [&]
                                   {
                                       QElapsedTimer clock;
                                       clock.start();
                                       QApplication::processEvents();
                                       dialog->repaint();
                                       return double(clock.nsecsElapsed()) / 1e6;
                                   });
    delete dialog;

    // 51 drives: every id the popup has.
    options.m_vecDrives.clear();
    for (int i = 0; i < 51; ++i)
        options.m_vecDrives.push_back(u"/mnt/drive" + QString::number(i).toStdU16String());
    QMenu drives;
    CControlDriveSelectCfg filler;
    QObject::connect(&drives, &QMenu::aboutToShow, &drives, [&] { filler.FillPopup(&drives); });
    const Spread ours = Measure(opens, [&] { return OpenToPaint(drives); });
    const QList<QAction*> items = drives.actions();
    const qsizetype shown =
        std::count_if(items.begin(), items.end(), [](QAction* a) { return a->isVisible(); });

    QMenu plain;
    QObject::connect(&plain, &QMenu::aboutToShow, &plain,
                     [&]
                     {
                         for (QAction* old : plain.actions())
                             delete old;
                         for (const WString& drive : options.m_vecDrives)
                             plain.addAction(QString::fromStdU16String(drive));
                     });
    const Spread peer = Measure(opens, [&] { return OpenToPaint(plain); });
    options.m_vecDrives.clear();

    Print("style switch", switching, repaint, "repaint alone");
    std::printf("drive popup: %lld items\n", (long long)shown);
    Print("drive popup open", ours, peer, "plain QMenu");
    if (missed > 0)
        std::printf("style switch: %d of %d switches not taken\n", missed, switches);
    return shown == 51 && missed == 0 ? 0 : 1;
}
