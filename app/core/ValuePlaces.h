// Where a macro's value may stand among the words of one simple command:
// only where the program the command runs takes it as data. The command's
// name, an assignment a wrapper hands on ("env PS4=..."), the arguments of a
// shell builtin other than the few that take them as data (echo, cd, test...),
// a shell's -c script or script input, a terminal's -e command, an
// interpreter's -c or -e code and what ssh and watch hand to a shell are
// none of these places. A wrapper (env, sudo, nice, timeout, xargs, exec,
// command...) does not hide the program after it. The shell template reader
// asks here for each simple command it reads, a plain launch for its
// argument vector.
#pragma once

#include "platform/WinTypes.h"

#include <utility>
#include <vector>

// A macro's value that is not a plain number, by the macro as written
// ("${Name}").
struct MacroValue
{
    WString macro;
    WString value;
};

// One word of a simple command.
struct CommandWord
{
    // After quote removal, with the values put in; says what the word is
    // only when `known`.
    WString text;
    bool known = true;    // false: holds an expansion whose value is not known here
    bool started = false; // a character or an expansion was read (quotes alone are none)
    bool content = false; // holds what a <( ) fed with a value wrote: text, not a name
    std::vector<MacroValue> values;
};

// The reason a value may not stand `where`: it names the macro and the
// value and says how to write the command safely.
WString RefuseValue(const MacroValue& value, const WString& where);

// "NAME=...", "NAME+=..." or "NAME[...]=...": an assignment where a
// command's name would stand.
bool IsAssignmentWord(const WString& word);

// The first value the words from `from` on hold; null when none does.
const MacroValue* FirstMacroValue(const std::vector<CommandWord>& words, size_t from);

// Why the values in the words of one simple command (its name first) are
// more than its arguments; empty when they are not. `builtins`: a shell
// runs the command, so its name may be a builtin; `fedInput`: the command
// reads a pipe or a redirected input, where `earlier` (the first value used
// before it, or null) may have gone.
WString CheckCommandWords(const std::vector<CommandWord>& words, bool builtins, bool fedInput,
                          const MacroValue* earlier);

// A word of a command started without a shell: its text with the values
// put in, and the macros whose values it holds.
struct ArgumentWord
{
    WString text;
    std::vector<std::pair<WString, WString>> macros; // name, value
};

// CheckCommandWords for a program started with these words (the program
// first), no shell between.
WString CheckArgumentWords(const std::vector<ArgumentWord>& words);

// The text is an optional sign and decimal digits, nothing else.
bool IsPlainNumber(const WString& text);
