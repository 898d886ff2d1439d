// The end of a session: SIGTERM (a logout, a shutdown, `kill`) and SIGHUP
// (the terminal or the session gone) ask the program to end as File > Exit
// ends it. The signal itself only wakes a watcher thread of its own, which
// hands the request on (`onRequest`, for the window's thread to carry out).
// The end is bounded: a second such signal ends the process at once, and so
// does a shutdown still under way `bound` after the first signal; either is
// said on standard error. A later run removes the temporaries of a process
// ended that way, as of one killed.
//
//   InstallEndOfSessionSignals([](int signal) { /* post File > Exit */ },
//                              std::chrono::seconds(10));
#pragma once

#include <chrono>
#include <functional>

// Installs the handlers of SIGTERM and SIGHUP and starts the watcher, once
// in the process (false when it could not be done, or was done already).
bool InstallEndOfSessionSignals(std::function<void(int signal)> onRequest,
                                std::chrono::milliseconds bound);

// The signal that asked for the end, or 0.
int EndOfSessionSignal();
