"""Where the desktop has an opener that finds no program for the type
(xdg-open answering "no handler" only by its exit status), Enter on the
file still ends in the message box naming it; once the desktop opens the
type, Enter hands it over and no box shows. The opener gets the path as
one argument."""

import os

from varkel_e2e import make_tree, scenario

TREE = {"sample.zzq": "nothing opens this", "other.txt": "x"}


def opener(path, record, status):
    with open(path, "w") as out:
        out.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\nexit %d\n" % (record, status))
    os.chmod(path, 0o755)


@scenario
def main(v):
    folder = make_tree(v.data("unhandled"), TREE)
    bin_folder = v.data("bin")
    os.makedirs(bin_folder)
    record = v.data("opened.txt")
    opener(os.path.join(bin_folder, "xdg-open"), record, 3)
    v.extra_env["PATH"] = bin_folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    sample = os.path.join(folder, "sample.zzq")

    v.click(v.find(kind="row", contains="sample.zzq |", within=panel))
    v.key("Return")
    box = v.message_box(contains="sample.zzq")
    v.find(kind="widget", within=box, contains="No program could open")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    assert open(record).read().splitlines() == [sample], open(record).read()

    # The desktop learns the type: the file goes to it and nothing is said.
    opener(os.path.join(bin_folder, "xdg-open"), record, 0)
    v.click(v.find(kind="row", contains="sample.zzq |", within=panel))
    v.key("Return")
    v.wait(lambda: open(record).read().splitlines() == [sample, sample], 10, "the opener to get the file")
    # Enter on another file reaches the panel after the first Enter's
    # handler ended, where a box would have shown (and taken the keys):
    # once the opener has that file too, the first Enter was done with.
    other = os.path.join(folder, "other.txt")
    v.click(v.find(kind="row", contains="other.txt |", within=panel))
    v.key("Return")
    v.wait(lambda: v.query(kind="window", cls="QMessageBox") or
           open(record).read().splitlines() == [sample, sample, other], 20,
           "the opener to get the file opened after it")
    assert not v.query(kind="window", cls="QMessageBox"), "a box showed though the desktop opened the file"
    assert open(record).read().splitlines() == [sample, sample, other], open(record).read()
