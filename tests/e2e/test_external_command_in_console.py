"""An external command run in the program's console on a file whose name
holds shell text: the console's shell gets the name as a parameter, never
typed, and the program gets it byte for byte wherever the template puts it;
nothing in the name runs. A command that puts the name where the shell
would evaluate it ($(( )) arithmetic) is refused with the reason, and
nothing runs."""

import os

from menus import add_external_command, args_recorder, menu_item
from varkel_e2e import make_tree, scenario

NAME = "a'b \"c\" $(touch PWNED) `touch PWNED2`; touch PWNED3 a[$(touch PWNED4)].txt"
MARKERS = ("PWNED", "PWNED2", "PWNED3", "PWNED4")


def add_command(v, panel, tool, arguments, folder):
    """Adds an external command for the file's row, run in the console."""
    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    dialog = add_external_command(v, tool, arguments, folder, "1094")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CAddExternalCmdDlg")


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/bash", "PS1": "e2e$ ", "ENV": ""})
    folder = make_tree(v.data("files"), {NAME: "x", "other.txt": "y"})
    tool = args_recorder(v, "name-args")
    refused = args_recorder(v, "count-args")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    add_command(v, panel, tool, "\"${Name}\" '${Name}' \"$(basename -- \"${FullName}\")\"", folder)
    add_command(v, panel, refused, "$(( ${NamePart} + 1 ))", folder)

    # Arithmetic on a name is refused, with the reason; nothing runs.
    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    menu_item(v, "Tools", "Start External", "count-args")
    box = v.message_box(contains="Cannot run \"count-args\"")
    v.find(kind="widget", within=box, contains="${NamePart}")
    v.picture(save_as="external-command-refused")
    v.click(v.find(kind="widget", cls="QPushButton", within=box))
    v.absent(kind="window", cls="QMessageBox")
    assert not v.query(kind="widget", name="CViewConsole"), "a console opened for the refused command"

    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    menu_item(v, "Tools", "Start External", "name-args")
    v.find(kind="widget", name="CViewConsole", timeout=30)
    record = os.path.join(v.home, "name-args.txt")
    v.wait(lambda: os.path.exists(record) and open(record).read().count("\n") == 3, 30,
           "the command to run in the console")
    v.picture(save_as="external-command-in-console")
    assert open(record).read().split("\n")[:3] == [NAME] * 3, open(record).read()
    assert not os.path.exists(os.path.join(v.home, "count-args.txt")), "the refused command ran"
    for where in (folder, v.program_dir, v.home):
        for marker in MARKERS:
            assert not os.path.exists(os.path.join(where, marker)), "the name ran: %s" % marker
