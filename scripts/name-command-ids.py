#!/usr/bin/env python3
"""Gives the program's commands names and makes the code use them.

The command table is the menu tree in mainframe/commands/BuiltinMenus.cpp.
This script writes platform/CommandIds.h, in the lowest library so that every
library may include it: a name for every command of the table
(ID_<menu>_<item text>, or the name platform/Ids.h already gives the
number), followed by the names of the commands that no menu holds (kept by
hand below the marker line). It then rewrites every bare number that the
header or platform/Ids.h names as a command (from 32768 up) into its name,
wherever it stands in the program's code (the command table keeps its
numbers: it is where they are given), and in the tests' Command(N) calls
and WM_COMMAND messages, adding the header's include where it is missing.

Control ids (numbers below 32768) are checked, not rewritten: a message-map
entry (ON_COMMAND, ON_NOTIFY, ...) and a WM_COMMAND message name their id,
and a file does not write bare the number of a control id that its message
map names.

Re-running it changes nothing once the code is named: a name, once given,
stays (the header is read back first), so mending a menu text does not
rename its command. With --check it writes nothing and fails (exit 1) when
the header disagrees with the table or a bare number is left.

  python3 scripts/name-command-ids.py           # rewrite
  python3 scripts/name-command-ids.py --check   # what the test runs
  python3 scripts/name-command-ids.py --check --root DIR   # another tree
"""
import argparse
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TABLE = "mainframe/commands/BuiltinMenus.cpp"
HEADER = "platform/CommandIds.h"
PLATFORM_IDS = "platform/Ids.h"
INCLUDE = '#include "platform/CommandIds.h"'
HAND_MARKER = "// Commands that no menu holds"
FIRST_COMMAND = 32768
SOURCE_DIRS = [
    "app", "base", "console", "email", "filemanager", "hook", "jobs", "kestrin",
    "mainframe", "platform", "sources", "table", "viewers", "tests", "bench",
]
DEFINITION = re.compile(r"constexpr\s+UINT\s+(ID_\w+)\s*=\s*(\d+)\s*;")
ANY_ID_DEFINITION = re.compile(
    r"(?:constexpr\s+(?:UINT|uint32_t|unsigned|int|WORD)\s+|#define\s+)(ID_\w+)\b")
# The message-map entries that name commands, with the numbers among their
# arguments (a range names two).
MAP_ENTRY = re.compile(
    r"\b(ON_COMMAND|ON_COMMAND_EX|ON_UPDATE_COMMAND_UI|ON_COMMAND_RANGE"
    r"|ON_UPDATE_COMMAND_UI_RANGE)\(\s*(\w+)(\s*,\s*)(\w+)?")
# Every message-map entry with ids among its arguments: all of them but the
# handler (ON_NOTIFY's first one is a notification code, ON_MESSAGE's a
# message).
ANY_MAP_ENTRY = re.compile(
    r"\b(ON_COMMAND(?:_EX)?(?:_RANGE)?|ON_UPDATE_COMMAND_UI(?:_RANGE)?|ON_NOTIFY(?:_RANGE)?"
    r"|ON_MESSAGE)\(([^;&]*?),\s*&")
# A command sent or posted by its number.
COMMAND_MESSAGE = re.compile(r"\bWM_COMMAND\s*,\s*(?:WPARAM\(\s*)?(\d+)\b")
# The tests' commands: Command(N) and WM_COMMAND messages.
TEST_COMMAND = re.compile(r"((?<!\w)Command\(\s*|\bWM_COMMAND,\s*)(\d+)(?=\s*[,)])")
# Comments, string and character literals: numbers in them stay as written.
NOT_CODE = re.compile(
    r'//[^\n]*|/\*.*?\*/|(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)
# A decimal number of its own (not part of a name, a float or a hex number).
NUMBER = re.compile(r"(?<![\w.'])(\d+)(?![\w.'])")
# A constant of its own for a command number: the header names it once.
LOCAL_CONSTANT = re.compile(
    r"^[ \t]*(?:static\s+|inline\s+)*(?:constexpr|const)\s+"
    r"(?:UINT|int|int32_t|unsigned(?:\s+int)?|uint32_t|WORD|DWORD)\s+(\w+)\s*=\s*(\d+)\s*;", re.M)
# Any named number: a constant or a #define, wherever it is defined.
NAMED_NUMBER = re.compile(
    r"\b(?:constexpr|const)\s+(?:static\s+)?(?:UINT|int|int32_t|unsigned(?:\s+int)?|uint32_t"
    r"|WORD|DWORD)\s+(\w+)\s*=\s*(\d+)\s*;|#define\s+(\w+)\s+(\d+)\b")
# Control ids below this are not looked for bare: small numbers are mostly
# counts, sizes and indexes (the message maps still name every id).
FIRST_CONTROL_ID = 1000
# A constant whose name says it is a command (or a bar's control or a
# status pane) takes its name from the header even when no menu holds it:
# the header names it by hand.
COMMAND_LIKE_NAME = re.compile(r"^(ID_\w+|kCmd\w+|k\w*Command|k\w*(Combo|Pane)Id)$")

HEADER_HEAD = """\
// The names of the program's commands. The menu part is written by
// scripts/name-command-ids.py from the command table (the menus in
// mainframe/commands/BuiltinMenus.cpp), each with its menu path; the commands
// of the standard edit and file items keep the names platform/Ids.h gives
// them. The numbers are the ones the settings, the keyboard table and the
// translation files store: a name never changes a number. Add a menu
// command to the table and re-run the script; name a command that no menu
// holds below the marker line, by hand.
#pragma once

#include "platform/Ids.h"

"""


def read(path):
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        return f.read()


def write(path, text):
    with open(os.path.join(ROOT, path), "w", encoding="utf-8") as f:
        f.write(text)


def words_of(text):
    text = text.split("\\t")[0].replace("&", "").replace("...", "")
    text = re.sub(r"\([^)]*\)", " ", text)
    text = text.replace("'+'", "PLUS").replace("'-'", "MINUS").replace("+", " PLUS ")
    words = re.findall(r"[A-Za-z0-9]+", text)
    return "_".join(w.upper() for w in words)


def menu_prefix(function):
    name = re.sub(r"^Build", "", function)
    name = re.sub(r"(Menu|Commands)$", "", name)
    return re.sub(r"(?<=[a-z])(?=[A-Z])", "_", name).upper()


def parse_table():
    """The table's commands in order: (number, menu function, popup path, text)."""
    text = read(TABLE)
    token = re.compile(
        r'MenuTree\s+(\w+)\s*\(\)|\bC\(\s*(\d+)\s*,\s*u"((?:[^"\\]|\\.)*)"\)'
        r'|\bP\(\s*u"((?:[^"\\]|\\.)*)"\s*,\s*\{|[{}]')
    function = ""
    depth = 0
    popups = []  # (text, depth its brace opened at)
    commands = []
    for m in token.finditer(text):
        if m.group(1):
            function = m.group(1)
        elif m.group(2):
            commands.append((int(m.group(2)), function, [p for p, _ in popups], m.group(3)))
        elif m.group(4) is not None:
            depth += 1
            popups.append((m.group(4), depth))
        elif m.group(0) == "{":
            depth += 1
        elif m.group(0) == "}":
            if popups and popups[-1][1] == depth:
                popups.pop()
            depth -= 1
    return commands


def read_header():
    """The names the header gives: (menu part, hand part, hand text)."""
    path = os.path.join(ROOT, HEADER)
    if not os.path.exists(path):
        return {}, {}, ""
    text = read(HEADER)
    head, _, hand = text.partition(HAND_MARKER)
    menu = {int(n): name for name, n in DEFINITION.findall(head)}
    hand_names = {int(n): name for name, n in DEFINITION.findall(hand)}
    hand_text = hand.split("\n", 1)[1] if "\n" in hand else ""
    return menu, hand_names, hand_text


def source_files():
    for top in SOURCE_DIRS:
        for folder, dirs, files in os.walk(os.path.join(ROOT, top)):
            dirs[:] = [d for d in dirs if not d.startswith(("build", "."))]
            for name in files:
                if name.endswith((".cpp", ".h")):
                    yield os.path.relpath(os.path.join(folder, name), ROOT)


def other_id_names():
    """ID_ names defined outside the header, which a new name must not take."""
    names = set()
    for path in source_files():
        if path != HEADER:
            names.update(ANY_ID_DEFINITION.findall(read(path)))
    return names


def name_commands(commands, kept, platform, hand, taken):
    """The menu part: number -> name, keeping the names already given."""
    names = {}
    used = set(taken) | set(hand.values()) | set(kept.values())
    for number, function, popups, text in commands:
        if number in names or number in platform or number in hand:
            continue
        if number in kept:
            names[number] = kept[number]
            continue
        prefix = menu_prefix(function)
        name = "_".join(filter(None, ["ID", prefix] + [words_of(p) for p in popups] +
                               [words_of(text)]))
        if name in used:
            name = "%s_%d" % (name, number)
        used.add(name)
        names[number] = name
    return names


def header_text(commands, names, hand_text):
    lines = [HEADER_HEAD.rstrip("\n"), ""]
    done = set()
    for number, function, popups, text in commands:
        if number not in names or number in done:
            continue
        done.add(number)
        where = " > ".join([menu_prefix(function).replace("_", " ").title()] +
                           [p.replace("&", "") for p in popups if p] +
                           [text.split("\\t")[0].replace("&", "")])
        lines.append("// %s" % where)
        lines.append("constexpr UINT %s = %d;" % (names[number], number))
    lines.append("")
    lines.append(HAND_MARKER + " (named by hand; the script keeps them).")
    return "\n".join(lines) + "\n" + hand_text


def ranges_of(named):
    """(first, last, name of first) of every ID_..._FIRST / ID_..._LAST pair."""
    by_name = {name: number for number, name in named.items()}
    ranges = []
    for name, first in by_name.items():
        if name.endswith("_FIRST"):
            last = by_name.get(name[:-len("FIRST")] + "LAST")
            if last is not None and last > first:
                ranges.append((first, last, name))
    # The narrowest range names a number inside several.
    return sorted(ranges, key=lambda r: r[1] - r[0])


def code_parts(text):
    """The text cut into (is code, part): comments and literals are not code."""
    parts = []
    at = 0
    for m in NOT_CODE.finditer(text):
        parts.append((True, text[at:m.start()]))
        parts.append((False, m.group(0)))
        at = m.end()
    parts.append((True, text[at:]))
    return parts


def code_only(text):
    """The text with its comments and literals blanked (lines kept)."""
    return "".join(part if is_code else re.sub(r"[^\n]", " ", part)
                   for is_code, part in code_parts(text))


def command_name(number, named, ranges, in_expression):
    """The name of a command number: its own, else first of a range + offset."""
    if number in named:
        return named[number]
    for first, last, name in ranges:
        if first < number <= last:
            text = "%s + %d" % (name, number - first)
            return "(%s)" % text if in_expression else text
    return None


def rewrite(text, named, ranges, is_test, is_table):
    """The text with its bare command numbers named; the numbers left bare."""
    bare = []

    def name_of(token):
        if not token or not token.isdigit():
            return token
        number = int(token)
        name = command_name(number, named, ranges, False)
        if name:
            return name
        if number >= FIRST_COMMAND:
            bare.append(number)
        return token

    def map_entry(m):
        first = name_of(m.group(2))
        second = m.group(4)
        if m.group(1).endswith("_RANGE"):
            second = name_of(second)
        return "%s(%s%s%s" % (m.group(1), first, m.group(3), second or "")

    def any_number(m):
        number = int(m.group(1))
        if number < FIRST_COMMAND:
            return m.group(0)
        return command_name(number, named, ranges, True) or m.group(0)

    parts = []
    for is_code, part in code_parts(text):
        if is_code:
            part = MAP_ENTRY.sub(map_entry, part)
            if is_test:
                part = TEST_COMMAND.sub(lambda m: m.group(1) + name_of(m.group(2)), part)
            elif not is_table:
                part = NUMBER.sub(any_number, part)
        parts.append(part)
    return "".join(parts), bare


def named_numbers():
    """Every constant's number by name, over the program's code (a name that
    stands for two numbers in two places is left out)."""
    values = {}
    for path in source_files():
        if path.startswith("tests/"):
            continue
        for m in NAMED_NUMBER.finditer(code_only(read(path))):
            name = m.group(1) or m.group(3)
            values.setdefault(name, set()).add(int(m.group(2) or m.group(4)))
    return {name: next(iter(v)) for name, v in values.items() if len(v) == 1}


def control_id_problems(path, text, numbers):
    """Control ids written as numbers: in a message map, in a WM_COMMAND
    message, or bare beside the map that names them."""
    problems = []
    code = code_only(text)

    def line_of(at):
        return code.count("\n", 0, at) + 1

    named_here = set()
    for m in ANY_MAP_ENTRY.finditer(code):
        args = [a.strip() for a in m.group(2).split(",")]
        if m.group(1).startswith(("ON_NOTIFY", "ON_MESSAGE")):
            args = args[1:]
        for arg in args:
            if arg.isdigit() and int(arg) != 0:
                problems.append("%s:%d: %s(%s): name the control id" %
                                (path, line_of(m.start()), m.group(1), arg))
            elif arg in numbers and FIRST_CONTROL_ID <= numbers[arg] < FIRST_COMMAND:
                named_here.add(numbers[arg])
    for m in COMMAND_MESSAGE.finditer(code):
        if int(m.group(1)) != 0:
            problems.append("%s:%d: WM_COMMAND %s: name the id" %
                            (path, line_of(m.start()), m.group(1)))
    definitions = {m.start(2) if m.group(2) else m.start(4)
                   for m in NAMED_NUMBER.finditer(code)}
    for m in NUMBER.finditer(code):
        if int(m.group(1)) in named_here and m.start() not in definitions:
            problems.append("%s:%d: control id %s is written bare: use its name" %
                            (path, line_of(m.start()), m.group(1)))
    return problems


def is_command(number, named, ranges, table):
    """Whether a number is one the table or the header names (a range holds it)."""
    return (number in named or number in table or
            any(first <= number <= last for first, last, _ in ranges))


def add_include(text):
    if INCLUDE in text:
        return text
    includes = list(re.finditer(r'^#include "[^"]+"\n', text, re.M))
    if not includes:
        return INCLUDE + "\n" + text
    # Among the project's includes, in order; after the file's own header.
    for m in includes[1:] if len(includes) > 1 else includes:
        if m.group(0) > INCLUDE + "\n":
            return text[:m.start()] + INCLUDE + "\n" + text[m.start():]
    last = includes[-1]
    return text[:last.end()] + INCLUDE + "\n" + text[last.end():]


def main():
    global ROOT
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--check", action="store_true",
                        help="write nothing; fail when anything would change")
    parser.add_argument("--root", default=ROOT, help="the source tree (default: this one)")
    args = parser.parse_args()
    ROOT = os.path.abspath(args.root)

    commands = parse_table()
    table = {number for number, _, _, _ in commands}
    platform = {}
    for name, number in DEFINITION.findall(read(PLATFORM_IDS)):
        platform.setdefault(int(number), name)
    kept, hand, hand_text = read_header()
    problems = []
    for number, name in sorted(hand.items()):
        if number in table:
            problems.append("%s: %s (%d) is in the command table: its name belongs above "
                            "the marker line" % (HEADER, name, number))
    names = name_commands(commands, kept, platform, hand, other_id_names())
    new_header = header_text(commands, names, hand_text)
    named = dict(platform)
    named.update(hand)
    named.update(names)
    ranges = ranges_of(named)
    elsewhere = other_id_names()
    for number, name in sorted(hand.items()):
        if name in elsewhere:
            problems.append("%s: %s is defined elsewhere too: one name, one place" %
                            (HEADER, name))

    changed = []
    if not os.path.exists(os.path.join(ROOT, HEADER)) or read(HEADER) != new_header:
        changed.append(HEADER)
        if not args.check:
            write(HEADER, new_header)
    numbers = named_numbers()
    for path in sorted(source_files()):
        if path in (HEADER, PLATFORM_IDS):
            continue
        text = read(path)
        is_test = path.startswith("tests/")
        for m in LOCAL_CONSTANT.finditer(code_only(text)):
            number = int(m.group(2))
            if not is_command(number, named, ranges, table):
                if number >= FIRST_COMMAND and COMMAND_LIKE_NAME.match(m.group(1)):
                    problems.append("%s: %s = %d: name the command in %s by hand and use "
                                    "that name" % (path, m.group(1), number, HEADER))
                continue
            problems.append("%s: %s = %d: use the header's name for command %d" %
                            (path, m.group(1), number, number))
        if not is_test:
            problems.extend(control_id_problems(path, text, numbers))
        new_text, bare = rewrite(text, named, ranges, is_test, path == TABLE)
        for number in sorted(set(bare)):
            problems.append("%s: command %d has no name (add it to the menus, or name it "
                            "by hand in %s)" % (path, number, HEADER))
        if new_text != text:
            new_text = add_include(new_text)
            changed.append(path)
            if not args.check:
                write(path, new_text)

    if args.check:
        for path in changed:
            problems.append("%s: not as scripts/name-command-ids.py writes it "
                            "(bare command numbers, or the header is behind the table)" % path)
    for problem in problems:
        print(problem, file=sys.stderr)
    if not args.check:
        print("%d files rewritten" % len(changed))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
