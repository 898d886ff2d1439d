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
        {"thumbs",
         "[--files N] [--screen S] [--dir D]: thumbnails of 4000x3000 JPEGs at 256 px, the "
         "first screen against djpeg -scale 1/8, then a full pass",
         RunThumbs},
    };
    return commands;
}
