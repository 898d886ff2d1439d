// How the console's shell is started: the command, its arguments, the
// folder it starts in, and the environment references in them.
//
// The shell is the one given, else $SHELL, else /bin/sh. Arguments in the
// command interpreter's form keep their meaning: "/C X" runs X and ends
// (-c X), "/K X" runs X and stays, typed as the shell's first line; other
// arguments are passed as words.
#pragma once

#include "platform/WinTypes.h"

#include <string>
#include <vector>

// %VAR%, $VAR and ${VAR} replaced by the variable's value; a variable that
// is not set stays as written, and nothing else is interpreted. Empty when
// the result would pass 32,767 characters.
WString ExpandEnvironmentText(const WString& text);

// Words split at blanks; double quotes group a word and are removed.
std::vector<std::string> SplitCommandLine(const std::string& line);

struct ShellCommand
{
    std::vector<std::string> argv;
    // The first line typed into the shell ("/K"), without its Enter.
    std::string typeFirst;
};
// The shell setting and the arguments, both already expanded.
ShellCommand BuildShellCommand(const WString& shell, const WString& arguments);

// The folder the shell starts in, from the folder setting: expanded; a
// closing double quote without an opening one dropped; with a trailing
// '/'; `fallback` when it names no folder. Empty (the program's own
// folder) when the setting is empty.
WString ResolveStartFolder(const WString& folder, const WString& fallback);
