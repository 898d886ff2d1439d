// Real consoles for tests: a console handler over the console host and the
// hook library beside the test program, running a shell with a home and
// prompt of the test's own, and waits on what its screen shows.
#pragma once

#include "console/ConsoleHandler.h"
#include "platform/ProgramDir.h"
#include "platform/Utf8.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempTree.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

inline ConsoleFolders TestConsoleFolders()
{
    return ConsoleFolders{GetProgramPath(), GetProgramDir(), WString()};
}

// The shell's environment: a fresh home (no start-up files), a prompt, no
// history file.
class ShellEnvironment
{
public:
    explicit ShellEnvironment(const char* shell)
        : m_shell("SHELL", shell), m_home("HOME", m_tree.Root().c_str()),
          m_prompt("PS1", "varkel$ "), m_env("ENV", nullptr), m_bashEnv("BASH_ENV", nullptr),
          m_history("HISTFILE", "/dev/null"), m_command("PROMPT_COMMAND", nullptr)
    {
    }
    const TempTree& Home() const { return m_tree; }

private:
    TempTree m_tree;
    ScopedEnv m_shell;
    ScopedEnv m_home;
    ScopedEnv m_prompt;
    ScopedEnv m_env;
    ScopedEnv m_bashEnv;
    ScopedEnv m_history;
    ScopedEnv m_command;
};

inline std::string ScreenText(ConsoleHandler& console)
{
    std::string text;
    for (const WString& row : console.ReadScreenRows())
        text += WideToUtf8(row) + "\n";
    return text;
}

// Waits until `done` holds, checking after every screen change (and every
// 50 ms besides); false after `limitMs`.
inline bool WaitUntil(ConsoleHandler& console, const std::function<bool()>& done,
                      int limitMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    for (;;)
    {
        console.ChangeEvent().ResetEvent();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        console.ChangeEvent().WaitFor(std::chrono::milliseconds(50));
    }
}

inline bool WaitForScreen(ConsoleHandler& console, const std::string& text, int limitMs = 15000)
{
    return WaitUntil(
        console, [&] { return ScreenText(console).find(text) != std::string::npos; }, limitMs);
}

// Waits until something is on the screen, the shell is in front, and the
// screen has been quiet for a while: the shell waits at its prompt (whatever
// prompt its system start-up files gave it).
inline bool WaitForIdleShell(ConsoleHandler& console, int limitMs = 15000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end)
    {
        console.ChangeEvent().ResetEvent();
        if (console.ChangeEvent().WaitFor(std::chrono::milliseconds(200)))
            continue;
        const std::string text = ScreenText(console);
        if (text.find_first_not_of(" \n") != std::string::npos &&
            console.GetTitle() == ConsoleHandler::kStartTitle)
            return true;
    }
    return false;
}

// Starts the console and waits for the shell's first prompt.
inline bool StartTestConsole(ConsoleHandler& console, const WString& folder = WString())
{
    if (!console.Start(WString(), folder, WString(), WString(), 25, 80))
        return false;
    console.StartMonitorThread();
    return WaitForIdleShell(console);
}
