"""Tools > Start External > "Add item into externals": the user fills the
"Add external command" dialog with a program and its arguments, and OK puts
the command, titled after the program, into the Start External menu and into
the settings written at exit."""

import os

from varkel_e2e import scenario


def open_start_external(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Start External"))


@scenario
def main(v):
    tool = os.path.join(v.home, "tools", "report-args.sh")
    os.makedirs(os.path.dirname(tool))
    with open(tool, "w") as f:
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$HOME/args.txt\"\n")
    os.chmod(tool, 0o755)

    v.start()
    open_start_external(v)
    v.click(v.find(kind="action", contains="Add item into externals"))
    dialog = v.find(kind="window", name="CAddExternalCmdDlg", text="Add external command")
    v.fill(v.find(kind="widget", name="1083", within=dialog), tool)
    v.fill(v.find(kind="widget", name="1084", within=dialog), "${FullName}")
    v.picture(save_as="add-external-command")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CAddExternalCmdDlg")

    # The menu now offers it under the program's name.
    open_start_external(v)
    v.find(kind="action", text="report-args")
    v.key("Escape", "Escape")
    v.absent(kind="action", text="report-args")

    v.exit_by_menu()
    settings = v.settings()
    assert tool in settings, "the settings do not hold the command"
    assert "${FullName}" in settings, "the settings do not hold its arguments"
