// The editor program a first start sets: $VISUAL, else $EDITOR, else the
// desktop's opener (xdg-open, which starts the desktop's editor for a text
// file), else none (the built-in editor).
//
// The setting names a program and nothing more, and the panels start it
// on its own, outside any terminal. A variable that holds arguments
// ("code -w") or names a terminal editor (vi, nano, ...) cannot be set so:
// it is passed over, as is one that names no program, and the next rule
// answers.
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <string>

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
