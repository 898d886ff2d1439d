// How a panel starts what the user opens: a program runs detached in its
// own folder (no shell, no arguments), any other file goes to the
// desktop's default handler. The calls go through a replaceable launcher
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

    // The desktop's handler and StartDetachedProgram.
    static PanelLauncher System();
};
