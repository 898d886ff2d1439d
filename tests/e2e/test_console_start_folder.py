"""The console starts in the folder of the panel the user works in, not in
the program's folder: a folder (a space in its name) opened in the active
panel is where the console's shell runs its first line."""

import os

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    folder = make_tree(v.data("work folder"), {"a.txt": "a\n"})
    v.start()
    v.open_file_manager()
    v.go_to_folder(folder)

    v.open_console()
    out = os.path.join(v.home, "pwd.txt")
    v.type("pwd > %s" % out)
    v.key("Return")
    v.wait(lambda: os.path.exists(out) and open(out).read().strip() != "", 20,
           "the shell's folder written by the shell")
    assert open(out).read().strip() == os.path.realpath(folder), open(out).read()
