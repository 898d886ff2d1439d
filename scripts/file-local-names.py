#!/usr/bin/env python3
"""Finds names that two sources of one program or library define at file
scope (in an anonymous namespace or as static).

The build compiles a library's sources in unity batches: several sources in
one compiler run. Two file-local helpers of one name then meet; with the same
parameters the batch fails to compile, and with other parameters a call in
one file may silently reach the other file's overload. So a helper that two
sources need is written once, in a header, and a file's own helpers are
named for their file. The programs and libraries and their sources are read
from the compile database of a configured build (unity batches or not).

  python3 scripts/file-local-names.py BUILD_DIR    # exit 1 on a shared name
"""
import collections
import json
import os
import re
import sys

# Comments and string literals (lines kept).
NOT_CODE = re.compile(
    r'//[^\n]*|/\*.*?\*/|(?:u8|[uUL])?"(?:[^"\\\n]|\\.)*"|\'(?:[^\'\\\n]|\\.)*\'', re.S)
# A definition at the start of a line: a type, an alias, a function or a
# variable (the name before its parameters, '=' or '[' or '{').
TYPE = re.compile(r"^(?:struct|class|union|enum(?:\s+class)?)\s+(\w+)\s*(?:[:{]|$)")
ALIAS = re.compile(r"^using\s+(\w+)\s*=")
FUNCTION_OR_VARIABLE = re.compile(
    r"^(?:template\s*<[^>]*>\s*)?(?:(?:static|inline|constexpr|const|extern|thread_local)\s+)*"
    r"[\w:<>,*&\s]*?[\s*&]([A-Za-z_]\w*)\s*(?:\(|=|\[|\{|;)")
# Names that several sources must define alike: GoogleTest finds a type's
# printer by the name PrintTo, one overload per type.
EXEMPT = {"PrintTo"}
KEYWORDS = {"return", "else", "if", "for", "while", "switch", "case", "do", "delete", "new",
            "operator", "throw", "goto"}


def code_of(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return NOT_CODE.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


def file_local_names(path):
    """The names the file defines in its anonymous namespaces or as static,
    outside any named namespace (a name there is qualified by it)."""
    names = set()
    depth = 0        # braces open
    opened = []      # (depth inside, anonymous) of the namespaces open
    pending = None   # a "namespace" line whose brace comes on the next line
    for line in code_of(path).splitlines():
        stripped = line.strip()
        inside = opened[-1][0] if opened else 0
        named = any(not anonymous for _, anonymous in opened)
        m = re.match(r"^namespace(\s+[\w:]+)?\s*(\{)?\s*$", stripped)
        if pending is not None and stripped.startswith("{"):
            opened.append((depth + 1, pending))
            pending = None
        elif m:
            if m.group(2):
                opened.append((depth + 1, not m.group(1)))
            else:
                pending = not m.group(1)
        elif depth == inside and not named and line[:1] not in (" ", "\t", "#", "}", "{", ""):
            in_local = bool(opened)
            if in_local or stripped.startswith("static "):
                for pattern in (TYPE, ALIAS, FUNCTION_OR_VARIABLE):
                    found = pattern.match(stripped)
                    if (found and found.group(1) not in KEYWORDS and
                            "::" not in stripped.split("(")[0]):
                        names.add(found.group(1))
                        break
        for c in line:
            if c == "{":
                depth += 1
            elif c == "}":
                if opened and depth == opened[-1][0]:
                    opened.pop()
                depth -= 1
    return names


def programs(build):
    """Each target's sources, from the compile database."""
    root = None
    targets = collections.defaultdict(set)
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = json.load(f)
    for e in entries:
        command = e.get("command") or " ".join(e.get("arguments", []))
        m = re.search(r"-o\s+(\S*CMakeFiles/([^/\s]+)\.dir/\S+)", command)
        if not m:
            continue
        target = m.group(2)
        source = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if "/Unity/unity_" in source:
            with open(source, encoding="utf-8") as batch:
                for inc in re.findall(r'#include "([^"]+)"', batch.read()):
                    targets[target].add(os.path.normpath(inc))
        elif source.endswith(".cpp"):
            targets[target].add(source)
    return targets


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    problems = []
    for target, sources in sorted(programs(sys.argv[1]).items()):
        where = collections.defaultdict(list)
        for source in sorted(sources):
            if os.path.exists(source):
                for name in file_local_names(source):
                    where[name].append(source)
        for name, paths in sorted(where.items()):
            if len(paths) > 1 and name not in EXEMPT:
                problems.append("%s: %s is defined at file scope in %s" %
                                (target, name, ", ".join(os.path.relpath(p) for p in paths)))
    for problem in problems:
        print(problem, file=sys.stderr)
    if problems:
        print("Write a helper two sources need once, in a header; name a file's own "
              "helpers for their file.", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
