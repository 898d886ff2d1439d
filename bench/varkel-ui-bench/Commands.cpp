#include "bench/varkel-ui-bench/Commands.h"

const std::vector<UiBenchCommand>& GetUiBenchCommands()
{
    static const std::vector<UiBenchCommand> commands = {
        {"messages",
         "[--sends N] [--posts N] [--rounds R]: SendMessage and PostMessage against Qt's "
         "blocking queued call and postEvent",
         RunMessages},
    };
    return commands;
}
