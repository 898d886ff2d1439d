// The Qt side of the GUI thread: the event loop serves what other threads
// send and post to windows (platform/WindowMessages.h), and other threads
// can ask something of the user on it.
#pragma once

#include "platform/WindowMessages.h"

#include <QCoreApplication>

#include <utility>

// Makes the application's thread the GUI thread of the window messages
// (once; every window and the Qt prompts do it for themselves). Does
// nothing without a QApplication or off its thread. The attachment ends
// when the application object is destroyed: waiting senders then get 0 and
// questions their defaults.
void EnsureGuiMessageQueue();

// Runs ask() on the GUI thread, blocking the calling thread until it
// answers, and returns that answer; called on the GUI thread it simply runs
// ask(). Without a GUI thread (a headless job, or once the application has
// gone) it answers fallback at once without running ask().
template <class T, class F> T AskOnGuiThread(F&& ask, T fallback)
{
    if (!QCoreApplication::instance())
        return fallback;
    T answer = fallback;
    if (!CallOnGuiThread([&] { answer = ask(); }))
        return fallback;
    return answer;
}
