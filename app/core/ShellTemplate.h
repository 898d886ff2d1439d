// The arguments template of an external command that a POSIX shell (bash,
// dash) runs, read the way the shell will read it. Every macro's value
// leaves the text: it is passed as a positional parameter and the script
// names it ("${N}"), quoted as its place needs, so a file name is never
// read as shell text. What a parameter cannot make safe is refused instead
// of run:
// - a value where the shell evaluates it, as arithmetic ($(( )), (( )),
//   $[ ], ${x:offset}, subscripts, [[ -eq ]], let, declare -i) or as the
//   name of a variable ([[ -v ]], read, unset, printf -v, declare NAME):
//   bash evaluates "a[$(cmd)]" there, so only a plain number may stand;
// - a macro after a construct whose reading the reader cannot be sure of (a
//   case statement inside $( ), a here-document, a quote of the template's
//   own inside ${...} within double quotes);
// - a template that leaves a quote, $( ), ${ }, $(( )) or backquote open;
// - a value no argument can carry (a NUL, more than 128 KiB).
//
//   ShellTemplate t = ReadShellTemplate(u"/bin/tool", u"-n \"$(basename ${FullName})\"", lookup);
//   // t.script == u"\"${1}\" -n \"$(basename \"${2}\")\"",
//   // t.values == {u"/bin/tool", the file's path}
#pragma once

#include "platform/WinTypes.h"

#include <functional>
#include <optional>
#include <vector>

// The value a macro name stands for; none leaves "${NAME}" as written.
using MacroLookup = std::function<std::optional<WString>(const WString& name)>;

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

// The text is an optional sign and decimal digits, nothing else.
bool IsPlainNumber(const WString& text);
