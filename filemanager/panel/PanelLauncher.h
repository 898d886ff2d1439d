// How a panel starts what the user opens: a program runs detached in its
// own folder (no shell; each argument one argument), any other file goes
// to the desktop's default handler, properties go to the desktop's file
// manager. The calls go through a replaceable launcher
// so that tests see exactly what would have been started.
#pragma once

#include "base/Types.h"

#include <functional>
#include <vector>

// A regular file the user may execute that starts with "\x7fELF" or "#!".
// The first bytes are read only once the item is known to be a regular
// file, and the open never blocks (a FIFO never gets that far).
bool PathIsExe(const WString& path);

// Starts the program with these arguments (each one argument, never
// parsed by a shell) in the folder, detached from this process: it is
// nobody's child here and outlives the program. False when it could not
// be started (the folder or the program missing, exec refused).
bool StartDetachedProgram(const WString& program, const std::vector<WString>& args,
                          const WString& folder);

struct PanelLauncher
{
    // The desktop's default handler for the item; false when it refused.
    std::function<bool(const WString& path)> openWithDefault;
    // As StartDetachedProgram.
    std::function<bool(const WString& program, const std::vector<WString>& args,
                       const WString& folder)>
        startProgram;

    // Asks the desktop's file manager to show the properties of the item
    // (its file:// URI); false when there is nobody to ask.
    std::function<bool(const WString& uri)> showProperties;
    // The terminal program consoles and console programs run in; empty
    // when none is installed.
    std::function<WString()> terminal;

    // The desktop's handler, StartDetachedProgram, the file manager on the
    // session bus and x-terminal-emulator.
    static PanelLauncher System();
};
