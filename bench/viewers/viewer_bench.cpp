// viewer_bench FILE: opens FILE in a text viewer as the big-file pane's Yes
// does (offscreen) and prints the milliseconds to the first paint of the
// text and to the end of the line index.
//
//   QT_QPA_PLATFORM=offscreen viewer_bench /var/log/big.log
//   first paint: 12.3 ms
//   full index: 2210.0 ms (963.2 MB/s)
#include "app/core/ProgramOptions.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: viewer_bench FILE\n");
        return 2;
    }
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        std::printf("usage: viewer_bench FILE\n");
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    CWinApp app(u"Varkel");
    struct stat st
    {
    };
    if (::stat(argv[1], &st) != 0)
    {
        std::fprintf(stderr, "viewer_bench: cannot read %s\n", argv[1]);
        return 1;
    }
    QWidget host;
    CViewVarkelViewer* view = MakeBenchViewer(host);

    QElapsedTimer clock;
    FirstPaint paint(clock);
    view->GetTextView()->viewport()->installEventFilter(&paint);
    clock.start();
    // As after Yes in the big-file pane: no size question.
    CProgramOptions::GetInstance().m_nDisplaySizeInfo = UINT64_MAX;
    view->OpenFile(Utf8ToWide(argv[1]), true);
    while (paint.at < 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double firstMs = double(paint.at) / 1e6;
    TextDocument& doc = view->GetTextView()->GetDocument();
    while (doc.IsLineIndexWorkerRunning() || doc.IsLineIndexPartial())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    const double indexMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("first paint: %.1f ms\n", firstMs);
    std::printf("full index: %.1f ms (%.1f MB/s)\n", indexMs,
                indexMs > 0 ? double(st.st_size) / 1048576.0 / (indexMs / 1000.0) : 0.0);
    view->DestroyWindow();
    QApplication::processEvents();
    return 0;
}
