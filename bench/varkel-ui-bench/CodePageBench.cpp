// varkel-ui-bench codepage FILE [--picks N]
//
// The encoding dialog over a viewer showing FILE (offscreen): each pick of
// a code page in the tree (Cyrillic windows-1251 and DOS 866 in turn) until
// the text control has painted the file in it, against
// `iconv -f CP1251 -t UTF-8 FILE` with its output dropped, in the same run.
#include "bench/varkel-ui-bench/Commands.h"
#include "bench/viewers/ViewerBenchHost.h"
#include "platform/Utf8.h"
#include "platform/ui/WinApp.h"
#include "table/ui/EncodingSelectDlg.h"
#include "jobs/setup/ui/PropertyTree.h"
#include "viewers/textview/ui/TextView.h"
#include "viewers/ui/ViewVarkelViewer.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
// Runs iconv over the file with its output dropped; answers its
// milliseconds, or -1 when it could not run or failed.
double TimeIconv(const std::string& file)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::string program = "iconv", from = "-f", fromCode = "CP1251", to = "-t",
                toCode = "UTF-8", path = file;
    char* argv[] = {program.data(), from.data(), fromCode.data(), to.data(),
                    toCode.data(),  path.data(), nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawnp(&pid, "iconv", &actions, nullptr, argv, environ) == 0)
        ::waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? ms : -1;
}
} // namespace

int RunCodePage(const std::vector<std::string>& args)
{
    std::string file;
    int picks = 20;
    for (size_t i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--picks" && i + 1 < args.size())
            picks = std::max(1, std::atoi(args[++i].c_str()));
        else
            file = args[i];
    }
    if (file.empty())
    {
        std::fprintf(stderr, "usage: varkel-ui-bench codepage FILE [--picks N]\n");
        return 2;
    }
    const double iconv = TimeIconv(file);

    CWinApp app(u"Varkel");
    QWidget host;
    CViewVarkelViewer* view = MakeBenchViewer(host);
    QElapsedTimer clock;
    clock.start();
    view->OpenFile(Utf8ToWide(file), false);
    QApplication::processEvents();
    // A file above the size limit waits behind its question: the user says
    // Yes.
    if (view->GetMode() == kViewerModeBigFile)
    {
        view->OnBigFileYes();
        QApplication::processEvents();
    }
    const double open = double(clock.nsecsElapsed()) / 1e6;
    TextView* text = view->GetTextView();
    if (!text)
    {
        std::fprintf(stderr, "codepage: %s is not shown as text\n", file.c_str());
        return 1;
    }
    view->SendMessage(WM_COMMAND, ID_TOOLS_FILES_MANAGE_DELETE);
    QApplication::processEvents();
    CEncodingSelectDlg* dialog = view->GetEncodingDialog();
    QTreeWidgetItem* pages[2] = {dialog ? dialog->FindPageItem(1251) : nullptr,
                                 dialog ? dialog->FindPageItem(866) : nullptr};
    if (!pages[0] || !pages[1])
    {
        std::fprintf(stderr, "codepage: the encoding dialog lists no 1251 or 866\n");
        return 1;
    }

    double total = 0, largest = 0, first = 0;
    for (int i = 0; i < picks; ++i)
    {
        FirstPaint paint(clock);
        text->viewport()->installEventFilter(&paint);
        clock.restart();
        dialog->GetTree()->setCurrentItem(pages[i % 2]);
        // The pick is done when the text has painted in the new page.
        QElapsedTimer limit;
        limit.start();
        while (paint.at < 0 && limit.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        text->viewport()->removeEventFilter(&paint);
        const double ms = double(paint.at < 0 ? clock.nsecsElapsed() : paint.at) / 1e6;
        if (i == 0)
            first = ms;
        total += ms;
        largest = std::max(largest, ms);
    }
    const double mean = total / picks;
    std::printf("open: %.2f ms\n", open);
    std::printf("pick to paint: first %.3f ms, mean %.3f ms, max %.3f ms (%d picks)\n", first,
                mean, largest, picks);
    if (iconv >= 0)
        std::printf("iconv -f CP1251 -t UTF-8: %.2f ms (iconv / mean pick %.1f)\n", iconv,
                    mean > 0 ? iconv / mean : 0.0);
    else
        std::printf("iconv -f CP1251 -t UTF-8: did not run\n");
    view->DestroyWindow();
    QApplication::processEvents();
    return 0;
}
