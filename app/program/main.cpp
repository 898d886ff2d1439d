// The program's entry: the application object is made first, as a static
// object, so that its document manager exists before anything else; then
// Qt, the start-up sequence, the event loop and the shut-down sequence.

#include "app/core/ProgramVersion.h"
#include "app/shell/OpenWindows.h"
#include "app/shell/RunningProgram.h"
#include "app/shell/StartupSteps.h"
#include "app/shell/VarkelApp.h"
#include "platform/Privileges.h"
#include "platform/Utf8.h"
#include "platform/ui/WidgetMap.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
CVarkelApp theApp;
// How long a later start waits for the running program to take its path
// (it may itself be starting).
constexpr int kHandOverWaitMs = 30000;
}

int main(int argc, char** argv)
{
    // Before any password is read: another process of the user must not
    // attach to this one or read its memory.
    KeepOtherProcessesOut();
    // A write past the file-size limit fails (EFBIG) and is reported like
    // any failed write, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    // Answered before Qt starts, so they work without a display.
    switch (GetEarlyRequest(args))
    {
    case EarlyRequest::Version:
        std::printf("%s\n", GetVersionLine().c_str());
        return 0;
    case EarlyRequest::Help:
        std::fputs(GetCommandLineHelp().c_str(), stdout);
        return 0;
    case EarlyRequest::Start:
        break;
    }
    QApplication qapp(argc, argv);
    // A path named while the user's program runs opens there: a second
    // program would show a second main window writing the same settings.
    CRunningProgram running;
    if (!running.TakeLock())
    {
        const std::string named = WideToUtf8(GetCommandLineFile(args));
        std::error_code noFolder;
        const CommandLineOpen open =
            ChoosePathOpen(named, std::filesystem::current_path(noFolder).string());
        if (!named.empty() && !IsHiddenStartRequested(args))
        {
            if (CRunningProgram::HandOver(WideToUtf8(open.path), kHandOverWaitMs))
                return 0;
            std::fputs("varkel: the running program did not take the path; "
                       "opening it in a program of its own\n",
                       stderr);
        }
    }
    InstallWidgetMapFromEnvironment();
    theApp.SetCommandLine(std::move(args));
    int code = 0;
    if (theApp.InitInstance())
    {
        running.Listen(&OpenHandedOverPath);
        code = QApplication::exec();
    }
    const int exitCode = theApp.ExitInstance();
    return code != 0 ? code : exitCode;
}
