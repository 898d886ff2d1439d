// The program's entry: the application object is made first, as a static
// object, so that its document manager exists before anything else; then
// Qt, the start-up sequence, the event loop and the shut-down sequence.

#include "app/core/ProgramVersion.h"
#include "app/shell/StartupSteps.h"
#include "app/shell/VarkelApp.h"
#include "platform/Privileges.h"
#include "platform/ui/WidgetMap.h"

#include <QApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
CVarkelApp theApp;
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
    InstallWidgetMapFromEnvironment();
    theApp.SetCommandLine(std::move(args));
    int code = 0;
    if (theApp.InitInstance())
        code = QApplication::exec();
    const int exitCode = theApp.ExitInstance();
    return code != 0 ? code : exitCode;
}
