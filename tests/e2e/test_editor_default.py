"""On a first start the editor program is the user's $VISUAL: F3 on a file
in a panel starts it on that file. A terminal editor in $EDITOR is passed
over for it, and nothing of the old built-in default remains."""

import os

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"a.txt": "alpha\n"})
    record = os.path.join(v.root, "record")
    editor = os.path.join(v.root, "my editor")
    with open(editor, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s.tmp'\nmv '%s.tmp' '%s'\n"
                % (record, record, record))
    os.chmod(editor, 0o755)
    v.extra_env.update({"VISUAL": editor, "EDITOR": "vim"})

    v.start()
    v.resize(1300, 900)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "a.txt"))
    v.key("F3")
    v.wait(lambda: os.path.exists(record), 20, "the editor program to run")
    with open(record) as f:
        assert f.read().splitlines() == [os.path.join(folder, "a.txt")]
