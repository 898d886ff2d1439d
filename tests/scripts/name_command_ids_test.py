#!/usr/bin/env python3
"""The command-id checker (scripts/name-command-ids.py --check) against a
small tree: the real command table and id headers, and one program file
that each case writes. A bare number the headers name, or a control id
written as a number, must fail the check and name the file; the same number
in a comment or a string must not."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "scripts", "name-command-ids.py")
COPIED = ["mainframe/commands/BuiltinMenus.cpp", "platform/CommandIds.h", "platform/Ids.h"]
FILE = "app/core/Fixture.cpp"

CLEAN = """#include "platform/CommandIds.h"
// The file bar's first button, 33107, and the send id 1254 of a comment.
const char16_t* kText = u"33107 1254";
const UINT kNew = ID_FILE_NEW_FILE;
"""

# (case, file text, whether the check fails)
CASES = [
    ("clean", CLEAN, False),
    ("named command written bare", CLEAN + "const UINT kBar[] = {33107};\n", True),
    ("command of a named range", CLEAN + "void F(UINT id) { G(id == 33217); }\n", True),
    ("command sent by number", CLEAN + "void F() { SendMessage(WM_COMMAND, 57665, 0); }\n", True),
    ("control id in a message map", CLEAN + "ON_COMMAND(1254, &CForm::OnAdd)\n", True),
    ("control id sent by number", CLEAN + "void F() { SendMessage(WM_COMMAND, 1254, 0); }\n",
     True),
    ("named control id written bare",
     CLEAN + "constexpr int IDC_ADD = 1254;\nON_COMMAND(IDC_ADD, &CForm::OnAdd)\n"
     "void F() { Button(1254); }\n", True),
    ("named control id used by name",
     CLEAN + "constexpr int IDC_ADD = 1254;\nON_COMMAND(IDC_ADD, &CForm::OnAdd)\n"
     "void F() { Button(IDC_ADD); }\n", False),
]


class NameCommandIdsTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.tree)
        for path in COPIED:
            os.makedirs(os.path.join(self.tree, os.path.dirname(path)), exist_ok=True)
            shutil.copy(os.path.join(ROOT, path), os.path.join(self.tree, path))
        os.makedirs(os.path.join(self.tree, os.path.dirname(FILE)), exist_ok=True)

    def run_script(self, *args):
        return subprocess.run([sys.executable, SCRIPT, "--root", self.tree] + list(args),
                              capture_output=True, text=True)

    def write(self, text):
        with open(os.path.join(self.tree, FILE), "w", encoding="utf-8") as f:
            f.write(text)

    def test_check(self):
        for name, text, fails in CASES:
            with self.subTest(name):
                self.write(text)
                result = self.run_script("--check")
                self.assertEqual(result.returncode, 1 if fails else 0, result.stderr)
                if fails:
                    self.assertIn(FILE, result.stderr)

    def test_rewrite_names_a_bare_command(self):
        self.write("const UINT kBar[] = {33107, 33217};\n")
        self.assertEqual(self.run_script().returncode, 0)
        with open(os.path.join(self.tree, FILE), encoding="utf-8") as f:
            text = f.read()
        self.assertIn('#include "platform/CommandIds.h"', text)
        self.assertIn("{ID_FILE_NEW_FILE, (ID_COLUMN_FILTER_FIRST + 1)}", text)
        self.assertEqual(self.run_script("--check").returncode, 0)


if __name__ == "__main__":
    unittest.main()
