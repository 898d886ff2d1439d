// A user-defined external program: its title in menus and on the quick-launch
// bar, the program, its arguments and start folder (macros allowed in the
// last three), and how it runs. The settings keep the list in order; the id
// stays with a list position, so assignment copies everything but the id.
#pragma once

#include "app/core/ShellTemplate.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// What the macros are filled from besides the file: the environment (names
// are case-sensitive) and the program's folder.
struct MacroSources
{
    std::function<std::optional<WString>(const WString& name)> environment;
    WString programDir;

    // The process's environment and GetProgramDir().
    static MacroSources System();
};

// `text` with "${FullName}", "${Drive}", "${Path}", "${Name}",
// "${NamePart}", "${ExtPart}", "${FullPath}", "${VarkelDir}" and
// "${NAME}" of environment variables filled in, for the file `path`. A
// value from the file is put in as it stands; an environment value is
// itself expanded in turn. Unknown names, "${WinDir}", "${SysDir}" and an
// unclosed "${" stay as written; so does the rest of the text once 64
// environment values were put in or the result passed 32,767 characters (a
// variable naming itself would loop otherwise).
WString ExpandCommandMacros(const WString& path, const WString& text,
                            const MacroSources& sources = MacroSources::System());

// The script a POSIX shell runs for `program` and the arguments template
// `arguments` on the file `path` (ShellTemplate.h): "${1}" the program,
// every macro's value a positional parameter after it, or the reason the
// command must not run:
//   ExpandCommandScript(u"/d/$(id).txt", u"/bin/cat", u"\"$(basename \"${FullName}\")\"")
//       == {u"\"${1}\" \"$(basename \"${2}\")\"", {u"/bin/cat", u"/d/$(id).txt"}, u""}
ShellTemplate ExpandCommandScript(const WString& path, const WString& program,
                                  const WString& arguments,
                                  const MacroSources& sources = MacroSources::System());

// `text` as one word for a POSIX shell.
WString ShellQuote(const WString& text);

class ExternalCommand
{
public:
    ExternalCommand() = default;
    ExternalCommand(const ExternalCommand&) = default;
    ExternalCommand& operator=(const ExternalCommand& other)
    {
        m_strTitle = other.m_strTitle;
        m_strCommand = other.m_strCommand;
        m_strArguments = other.m_strArguments;
        m_strStartFolder = other.m_strStartFolder;
        m_bRunInConsole = other.m_bRunInConsole;
        m_bRunThroughShell = other.m_bRunThroughShell;
        m_bKeepShellWindow = other.m_bKeepShellWindow;
        m_bCloseShellWindow = other.m_bCloseShellWindow;
        return *this;
    }

    WString GetTitle() const { return m_strTitle; }
    WString GetCommand() const { return m_strCommand; }
    WString GetArguments() const { return m_strArguments; }
    WString GetStartFolder() const { return m_strStartFolder; }

    // The command expanded for the file, in double quotes.
    WString GetExpandedCommand(const WString& path,
                               const MacroSources& sources = MacroSources::System()) const;
    WString GetExpandedArguments(const WString& path,
                                 const MacroSources& sources = MacroSources::System()) const;
    WString GetExpandedStartFolder(const WString& path,
                                   const MacroSources& sources = MacroSources::System()) const;

    // Runs the command for the file as its mode says (see ExternalLaunchPlan).
    // `openConsole` (else the one set by SetConsoleOpener) opens a console
    // window in the folder while the pending console launch is set;
    // without one (or when it fails) nothing opens and a log line says so.
    // A command the plan refuses runs in no part: the error prompt and the
    // log say why. False when nothing was started.
    bool Execute(const WString& path,
                 const std::function<bool(const WString& folder)>& openConsole = {}) const;

    WString m_strTitle;
    WString m_strCommand;
    WString m_strArguments;
    WString m_strStartFolder;
    uint8_t m_bRunInConsole = 0;
    uint8_t m_bRunThroughShell = 0;
    uint8_t m_bKeepShellWindow = 0;
    uint8_t m_bCloseShellWindow = 0;
    int32_t m_nId = -1;
};

enum class ExternalLaunchMode
{
    Console, // a console window's shell runs the script
    Shell,   // $SHELL -c script $SHELL program values..., in a terminal window
             // when one is kept open; refused unless $SHELL is bash or dash
    Plain,   // the program with its argument vector; refused when a value
             // would be code to it (a shell's -c script)
};

// What Execute does for a command and a file, decided without starting
// anything.
struct ExternalLaunchPlan
{
    ExternalLaunchMode mode = ExternalLaunchMode::Plain;
    // The file to run ($SHELL, the terminal, or the expanded command) and
    // its arguments, each one argument.
    WString program;
    std::vector<WString> args;
    // The child's working folder; empty keeps ours.
    WString folder;
    // The log lines written at the start.
    std::vector<WString> logLines;
    // Console mode: the program is the console's shell with the values as
    // its parameters; a console that stays gets `consoleLine` (the script)
    // typed as its first line, one that closes (`closeConsole`) runs the
    // script with -c and ends.
    WString consoleLine;
    bool closeConsole = false;
    // Why the command must not run (nothing else is set then); empty when
    // it may.
    WString refusal;
};

struct LaunchEnvironment
{
    MacroSources macros;
    // The user's shell ($SHELL, else "/bin/sh").
    WString shell;
    // The terminal a kept shell window opens in; empty when none is
    // installed (the line then runs without a window).
    WString terminal;

    static LaunchEnvironment System();
};

ExternalLaunchPlan PlanExternalLaunch(const ExternalCommand& command, const WString& path,
                                      const LaunchEnvironment& environment);

// The pending console launch: set only while Execute opens a console
// window, read by the console view while it is created; null otherwise.
const ExternalLaunchPlan* GetPendingConsoleLaunch();

// How Execute opens a console window: set by the application once its
// document templates exist, cleared when it ends.
void SetConsoleOpener(std::function<bool(const WString& folder)> opener);
