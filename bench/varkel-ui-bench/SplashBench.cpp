// varkel-ui-bench splash [--rounds R]
//
// The start-up picture as start-up makes it: made by its run-time class
// name, created, shown, to its first paint (the picture drawn in the
// round). The peer, in the same run: a frameless QLabel of the same size
// given the same picture, drawn in its round too. Each figure is the mean
// and the worst of R rounds (50 by default), with the ratio to the peer.
#include "bench/varkel-ui-bench/Commands.h"

#include "mainframe/frame/FirstDlg.h"
#include "platform/RuntimeClass.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace
{
constexpr DWORD kPopupDialogFrame = 0x80000000 | 0x00400000;

class SplashPaintWatch : public QObject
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

// Shows the window and answers the milliseconds on the clock at its first
// paint, then hides it; -1 when it never painted.
double ShowToFirstPaint(QWidget* window, const QElapsedTimer& clock)
{
    SplashPaintWatch watch;
    window->installEventFilter(&watch);
    window->show();
    QElapsedTimer limit;
    limit.start();
    while (!watch.painted && limit.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    window->removeEventFilter(&watch);
    window->hide();
    return watch.painted ? ms : -1;
}

// Milliseconds from construction to the first paint; -1 when it failed.
double SplashOnce()
{
    QElapsedTimer clock;
    clock.start();
    auto* frame = CreateObjectAs<CFrameWnd>(CRuntimeClass::FromName("CFirstDlg"));
    if (!frame)
        return -1;
    frame->setGeometry(0, 0, 400, 300);
    if (!frame->LoadFrame(0, kPopupDialogFrame))
        return -1;
    const double ms = ShowToFirstPaint(frame, clock);
    frame->DestroyWindow();
    QApplication::processEvents();
    return ms;
}

double LabelOnce()
{
    QElapsedTimer clock;
    clock.start();
    auto* label = new QLabel(nullptr, Qt::FramelessWindowHint);
    label->setPixmap(QPixmap::fromImage(DrawSplashPicture()));
    label->setFixedSize(CFirstDlg::kWidth, CFirstDlg::kHeight);
    const double ms = ShowToFirstPaint(label, clock);
    label->deleteLater();
    QApplication::processEvents();
    return ms;
}

struct SplashSpread
{
    double mean = 0, worst = 0;
    bool failed = false;
};

SplashSpread SplashMeasure(int rounds, const std::function<double()>& once)
{
    SplashSpread s;
    for (int i = 0; i < rounds; ++i)
    {
        const double ms = once();
        if (ms < 0)
            s.failed = true;
        s.mean += ms;
        s.worst = std::max(s.worst, ms);
    }
    s.mean /= rounds;
    return s;
}
} // namespace

int RunSplash(const std::vector<std::string>& args)
{
    int rounds = 50;
    if (args.size() == 2 && args[0] == "--rounds")
        rounds = std::max(1, std::atoi(args[1].c_str()));
    else if (!args.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench splash [--rounds R]\n");
        return 2;
    }
    // One of each first: the fonts and the platform's first window are not
    // the picture's cost.
    SplashOnce();
    LabelOnce();
    const SplashSpread ours = SplashMeasure(rounds, SplashOnce);
    const SplashSpread peer = SplashMeasure(rounds, LabelOnce);
    if (ours.failed || peer.failed)
    {
        std::fprintf(stderr, "splash: a window was not made or never painted\n");
        return 1;
    }
    std::printf("splash to first paint: mean %.3f ms, worst %.3f ms (target 50 ms); "
                "QLabel with the picture: mean %.3f ms, worst %.3f ms; ratio %.2f\n",
                ours.mean, ours.worst, peer.mean, peer.worst, ours.mean / peer.mean);
    return 0;
}
