"""A terminal editor in $EDITOR (vim here) is the editor program where the
desktop has a terminal: F3 on a file starts it inside x-terminal-emulator,
the file one argument of its own."""

import os

from varkel_e2e import make_tree, scenario


def fake_program(path, record):
    with open(path, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s.tmp'\nmv '%s.tmp' '%s'\n"
                % (record, record, record))
    os.chmod(path, 0o755)


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"it's $(here).txt": "alpha\n"})
    bin_dir = os.path.join(v.root, "bin")
    os.makedirs(bin_dir)
    record = os.path.join(v.root, "terminal-args")
    fake_program(os.path.join(bin_dir, "x-terminal-emulator"), record)
    fake_program(os.path.join(bin_dir, "vim"), os.path.join(v.root, "vim-ran-alone"))
    v.extra_env.update({"PATH": bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin"),
                        "VISUAL": "", "EDITOR": "vim"})

    v.start()
    v.resize(1300, 900)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "it's $(here).txt"))
    v.key("F3")
    v.wait(lambda: os.path.exists(record), 20, "the terminal to start")
    with open(record) as f:
        args = f.read().splitlines()
    assert len(args) == 3 and args[0] == "-e" and os.path.basename(args[1]) == "vim", args
    assert args[2] == os.path.join(folder, "it's $(here).txt"), args
    assert not os.path.exists(os.path.join(v.root, "vim-ran-alone"))
