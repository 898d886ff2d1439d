#include "bench/varkel-ui-bench/Commands.h"

const std::vector<UiBenchCommand>& GetUiBenchCommands()
{
    static const std::vector<UiBenchCommand> commands = {
        {"messages",
         "[--sends N] [--posts N] [--rounds R]: SendMessage and PostMessage against Qt's "
         "blocking queued call and postEvent",
         RunMessages},
        {"icons",
         "[--paths N] [--exts E] [--files F]: GetFileIconIndex, cold per extension and on the "
         "warm cache",
         RunIcons},
        {"startup",
         "[--rounds R]: the main window from its constructor to its first paint, with an empty "
         "and a populated settings file, and the resident memory after",
         RunStartup},
        {"relay",
         "[--reports N]: a worker's Step and SetDone through the main window's progress "
         "monitor to the status bar, time to the last value and the longest UI pause",
         RunRelay},
    };
    return commands;
}
