// Files dropped on the quick-launch bar become one new external command:
// where it goes in the list, and what it runs.
//
//   size_t index = QuickLaunchDropIndex(buttons, dropX, options.m_vecExternalCommands.size());
//   if (auto command = MakeDroppedCommand(paths, ctrlDown))
//       options.m_vecExternalCommands.insert(begin + index, *command);
#pragma once

#include "app/core/ExternalCommand.h"

#include <optional>
#include <vector>

// A button of the bar as laid out: its left edge and width in the bar's
// coordinates, and the external command it starts (-1 for the bar's other
// buttons: console, editor, comparator).
struct QuickLaunchButton
{
    int left = 0;
    int width = 0;
    int commandIndex = -1;
};

// Where a drop at x inserts: before the first command whose button's centre
// lies right of x, or after the last command when none does. Counted from
// the buttons themselves, not from the bar's right edge: a bar may be wider
// than its buttons.
size_t QuickLaunchDropIndex(const std::vector<QuickLaunchButton>& buttons, int x,
                            size_t commandCount);

// A path that can go into the settings: one holding a line break would
// split its line in the settings file and forge the keys after it.
bool IsStorableDroppedPath(const WString& path);

// The command for the dropped paths, in drop order, each taken whole:
// command and title are the paths and their file titles joined by ";". One
// file starts in its folder, and runs in the console through the shell
// (kept open) when it is named "far.exe" in any case, the other way round
// while Ctrl is down; several files start nowhere in particular and run
// plainly. Nothing for no paths.
std::optional<ExternalCommand> MakeDroppedCommand(const std::vector<WString>& paths,
                                                  bool ctrlDown);
