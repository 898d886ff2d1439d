"""The file types the search and the replace use are the ones the field
shows. A search with the types "*environ*" is stored; after a restart the
field shows them again, and once the user empties it Find All lists every
file holding the word and Replace All rewrites all of them (8 matches in 4
files, as sed does), not the one file the stored types named. `diff -r`
against a copy made with sed shows nothing else changed."""

import os
import subprocess

from menus import open_replace_in_files, sed_copy, show_find_pane
from varkel_e2e import make_tree, scenario

TREE = {
    "environ.txt": "quokka\n",
    "notes.txt": "quokka quokka\n",
    "sub": {"deep.c": "int quokka; /* quokka */ quokka();\n", "more.md": "quokka quokka\n",
            "none.txt": "nothing\n"},
}


def clear_field(v, name):
    field = v.find(kind="widget", cls="QComboBox", name=name)
    v.click(field)
    v.find(timeout=10, where=lambda n: n.key == field.key and n.has("F"))
    v.key("ctrl+a", "BackSpace")
    v.find(kind="widget", cls="QComboBox", name=name, text="", timeout=10)


@scenario
def main(v):
    # In the home folder: a Replace All anywhere else asks first.
    folder = make_tree(os.path.join(v.home, "docs"), TREE)
    expected = sed_copy(folder, v.data("expected"), "s/quokka/wombat/g")

    # A search of the "*environ*" types, kept in the settings at the exit.
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    show_find_pane(v, "1013")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1013"), "*environ*")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.key("Return")
    v.find(kind="widget", name="FoundCount", text="Files found: 1", timeout=60)

    v.restart()
    v.resize(1300, 950)
    open_replace_in_files(v, folder)
    v.find(kind="widget", cls="QComboBox", name="1013", text="*environ*")
    clear_field(v, "1013")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")
    v.click(v.find(kind="widget", cls="QPushButton", name="7"))
    box = v.message_box(contains="matches replaced in", timeout=60)
    text = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert "8 matches replaced in 4 files" in text, text
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="OK"))
    v.absent(kind="window", cls="QMessageBox")
    changed = subprocess.run(["diff", "-r", folder, expected], capture_output=True, text=True)
    assert changed.returncode == 0, "not what sed makes:\n" + changed.stdout
