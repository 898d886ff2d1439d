// The arguments template of an external command that a POSIX shell (bash,
// dash) runs, read the way the shell will read it. Every macro's value
// leaves the text: it is passed as a positional parameter and the script
// names it ("${N}"), quoted as its place needs, so a file name is never read
// as shell text.
//
// A parameter alone does not make every place safe: bash evaluates a value
// that stands in arithmetic or names a variable ("a[$(cmd)]" runs cmd), and
// a shell started by the template reads its -c operand as a script. So the
// reader names the few places where a value can only be an argument and
// refuses every other, with the reason: a value that is not a plain number
// may stand only in a word (or part of one) of a simple command whose name
// the template writes, and whose program takes that word as data, or as the
// file of a redirection. A template with a construct the reader does not
// follow (a here-document, a case statement, a function) uses no value; one
// that leaves a quote or $( ) open is refused.
//
//   ShellTemplate t = ReadShellTemplate(u"/bin/tool", u"-n \"$(basename ${FullName})\"", lookup);
//   // t.script == u"\"${1}\" -n \"$(basename \"${2}\")\"",
//   // t.values == {u"/bin/tool", the file's path}
#pragma once

#include "app/core/ValuePlaces.h"
#include "platform/WinTypes.h"

#include <functional>
#include <optional>
#include <vector>

// The value a macro name stands for; none leaves "${NAME}" as written.
// `startsWord` tells that the value begins a word of the command, where a
// name starting with '-' or '+' would be read as an option.
using MacroLookup = std::function<std::optional<WString>(const WString& name, bool startsWord)>;

struct ShellTemplate
{
    // The program as "${1}" and the arguments after it, every value named
    // as "${N}", N its place in `values` counting from 1.
    WString script;
    // The program, then the macros' values in the order the script names
    // them.
    std::vector<WString> values;
    // Why the command must not run (a sentence to show the user); empty
    // when it may run.
    WString refusal;
};

// The script that runs `program` (already expanded) with the arguments
// template `arguments`, its macros filled from `lookup`.
ShellTemplate ReadShellTemplate(const WString& program, const WString& arguments,
                                const MacroLookup& lookup);
