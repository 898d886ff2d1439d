"""Enter on a program asks first, whatever its name says: a script named
invoice.pdf with the execute bit (as every file has on vfat, exFAT and CIFS)
brings up "Run the program ...?", whose default is No, and No runs nothing;
Yes runs it. A document with the execute bit goes to the desktop's opener
without a question."""

import os

from varkel_e2e import make_tree, scenario


def program(path, marker):
    with open(path, "w") as f:
        # Kept alive once started, so that a start shows among the run's
        # processes however late its first line runs.
        f.write("#!/bin/sh\ntouch '%s'\nsleep 600\n" % marker)
    os.chmod(path, 0o755)


def running(v, name):
    """The run's processes whose command line names the file."""
    found = []
    for pid in v.leftover_processes():
        try:
            with open("/proc/%d/cmdline" % pid, "rb") as f:
                if name.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


@scenario
def main(v):
    folder = make_tree(v.data("downloads"), {"notes.pdf": "%PDF-1.4\n"})
    os.chmod(os.path.join(folder, "notes.pdf"), 0o755)
    program(os.path.join(folder, "invoice.pdf"), v.data("invoice-ran"))
    program(os.path.join(folder, "tool.sh"), v.data("tool-ran"))
    bin_folder = v.data("bin")
    os.makedirs(bin_folder)
    record = v.data("opened.txt")
    with open(os.path.join(bin_folder, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % record)
    os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)
    v.extra_env["PATH"] = bin_folder + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)

    # The disguised program: a question, No by default.
    invoice = os.path.join(folder, "invoice.pdf")
    v.click(v.find(kind="row", contains="invoice.pdf |", within=panel))
    v.key("Return")
    v.message_box(contains="Run the program '%s'?" % invoice)
    v.picture(save_as="enter-asks-before-running")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")

    # The panel goes on: the document goes to the opener, no question.
    v.click(v.find(kind="row", contains="notes.pdf |", within=panel))
    v.key("Return")
    v.wait(lambda: os.path.exists(record), 15, "the opener to get the document")
    assert open(record).read().splitlines() == [os.path.join(folder, "notes.pdf")], open(record).read()
    assert not v.query(kind="window", cls="QMessageBox"), "the document brought up a question"
    # Had No started it, it would be running now.
    assert running(v, "invoice.pdf") == [], "No ran the program"
    assert not os.path.exists(v.data("invoice-ran")), "No ran the program"

    # Yes runs a program.
    v.click(v.find(kind="row", contains="tool.sh |", within=panel))
    v.key("Return")
    box = v.message_box(contains="Run the program")
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="Yes"))
    v.wait(lambda: os.path.exists(v.data("tool-ran")), 15, "the program to run after Yes")
    assert running(v, "invoice.pdf") == []
