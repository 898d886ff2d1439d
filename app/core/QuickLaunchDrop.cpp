/*
 * Turns a drop of files into an insert position, found by comparing button centres with the drop
 * point, and a filled command record. Nothing here changes the command list; the caller inserts
 * the result.
 */
#include "app/core/QuickLaunchDrop.h"

#include "base/FilePaths.h"
#include "base/PathNames.h"
#include "base/Strings.h"

size_t QuickLaunchDropIndex(const std::vector<QuickLaunchButton>& buttons, int x,
                            size_t commandCount)
{
    size_t index = commandCount;
    for (const QuickLaunchButton& button : buttons)
    {
        // Buttons that start no command, and indexes beyond the list, cannot name an insert
        // position.
        if (button.commandIndex < 0 || size_t(button.commandIndex) >= commandCount)
            continue;
        // Centre right of the point: the drop goes before this command.
        // 64-bit so that no layout overflows the sum.
        const int64_t doubledCentre = 2 * int64_t(button.left) + button.width;
        // Both sides are doubled so an odd width needs no rounding: left 10 and width 5 give 25,
        // so a drop at 12 (24) goes before this button and one at 13 (26) after it. Keeping the
        // smallest index makes the order of the buttons irrelevant.
        if (doubledCentre > 2 * int64_t(x) && size_t(button.commandIndex) < index)
            index = size_t(button.commandIndex);
    }
    return index;
}

bool IsStorableDroppedPath(const WString& path)
{
    return !path.empty() && path.find_first_of(u"\r\n") == WString::npos;
}

std::optional<ExternalCommand> MakeDroppedCommand(const std::vector<WString>& paths,
                                                  bool ctrlDown)
{
    if (paths.empty())
        return std::nullopt;
    ExternalCommand command;
    for (size_t i = 0; i < paths.size(); ++i)
    {
        if (i)
        {
            command.m_strCommand += u';';
            command.m_strTitle += u';';
        }
        command.m_strCommand += paths[i];
        command.m_strTitle += ExtractFileTitle(paths[i]);
    }
    bool console = false;
    if (paths.size() == 1)
    {
        command.m_strStartFolder = GetPathFolder(paths[0]);
        console = CompareNoCase(ExtractFileName(paths[0]), u"far.exe") == 0;
        if (ctrlDown)
            console = !console;
    }
    command.m_bRunInConsole = console;
    command.m_bRunThroughShell = console;
    command.m_bKeepShellWindow = console;
    command.m_bCloseShellWindow = 0;
    command.m_nId = -1;
    return command;
}
