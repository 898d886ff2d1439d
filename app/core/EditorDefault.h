// The editor program a first start sets: $VISUAL, else $EDITOR, else the
// desktop's opener (xdg-open, which starts the desktop's editor for a text
// file), else none (the built-in editor).
//
// The setting names a program and nothing more. A terminal editor (vi,
// nano, ...) starts inside the desktop's terminal (x-terminal-emulator -e),
// so it is taken only where that terminal exists. A variable that holds
// arguments ("code -w"), names no program, or names a terminal editor with
// no terminal to run it is passed over, and the next rule answers.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

struct EditorDefault
{
    // The program as the setting holds it; empty: the built-in editor.
    WString program;
    // What chose it: "VISUAL", "EDITOR", "desktop", or "built-in".
    const char* source = "built-in";
    // The variables passed over and why, for the log.
    WString passedOver;
};

// `visual` and `editor`: the variables' values (null when unset);
// `resolve`: the full path of a program name as exec would find it, empty
// when there is none (ResolveProgram).
EditorDefault ChooseEditorDefault(const char* visual, const char* editor,
                                  const std::function<std::string(const std::string&)>& resolve);

// The same from the environment and $PATH.
EditorDefault ChooseEditorDefault();

// Whether a program (a name or a path) is an editor that runs in a terminal.
bool IsTerminalEditor(const std::string& program);

// How the editor program starts on files: a terminal editor inside the
// terminal (`terminal` -e editor file...), any other one directly, each file
// one argument (never shell text). `problem` says why it cannot start (a
// terminal editor without a terminal); program is then empty.
struct EditorLaunch
{
    WString program;
    std::vector<WString> args;
    WString problem;
};
EditorLaunch PlanEditorLaunch(const WString& editor, const std::vector<WString>& files,
                              const WString& terminal);
