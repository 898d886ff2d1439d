#!/usr/bin/env python3
"""The check of file-local names (scripts/file-local-names.py) over a small
made-up build: one program of two sources, each case writing what they
define at file scope."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "file-local-names.py")

# (case, first source, second source, whether the check fails)
CASES = [
    ("helpers of one name in anonymous namespaces",
     "namespace\n{\nint Helper(int x)\n{\n    return x;\n}\n} // namespace\n",
     "namespace\n{\nint Helper(long x)\n{\n    return int(x);\n}\n} // namespace\n", True),
    ("static functions of one name",
     "static bool Usable(int fd) { return fd >= 0; }\n",
     "static bool Usable(const char* name) { return name; }\n", True),
    ("constants of one name",
     "namespace {\nconstexpr int kSource = 1;\n}\n",
     "namespace {\nconst wchar_t kSource[] = L\"b\";\n}\n", True),
    ("names of their own",
     "namespace\n{\nint HelperA(int x)\n{\n    return x;\n}\n} // namespace\n",
     "namespace\n{\nint HelperB(int x)\n{\n    return x;\n}\n} // namespace\n", False),
    ("one name in namespaces named for their files, in members and in comments",
     "namespace a_test\n{\nnamespace\n{\nint Helper() { return 1; }\n}\n}\n",
     "namespace b_test\n{\nnamespace\n{\nint Helper() { return 2; }\n"
     "struct S\n{\n    int Helper() { return 3; }\n};\n}\n}\n// int Helper()\n", False),
]


class FileLocalNamesTest(unittest.TestCase):
    def test_cases(self):
        for name, first, second, fails in CASES:
            with self.subTest(name):
                tree = tempfile.mkdtemp()
                self.addCleanup(shutil.rmtree, tree)
                entries = []
                for i, text in enumerate((first, second)):
                    source = os.path.join(tree, "s%d.cpp" % i)
                    with open(source, "w", encoding="utf-8") as f:
                        f.write(text)
                    entries.append({"directory": tree, "file": source,
                                    "command": "c++ -o lib/CMakeFiles/lib.dir/s%d.cpp.o -c %s" %
                                               (i, source)})
                with open(os.path.join(tree, "compile_commands.json"), "w") as f:
                    json.dump(entries, f)
                result = subprocess.run([sys.executable, SCRIPT, tree], capture_output=True,
                                        text=True)
                self.assertEqual(result.returncode, 1 if fails else 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
