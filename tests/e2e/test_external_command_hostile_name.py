"""An external command run through the shell on a file whose name holds
shell text: the template puts the name in double quotes, inside "$( )" and
in single quotes, and the program gets the name byte for byte each time;
nothing in the name runs. A second command hands the name to a shell of its
own as script text (sh -c "less ${FullName}"): it is refused, the box says
why and how to write it, and nothing of it runs."""

import os

from menus import add_external_command, args_recorder, menu_item
from varkel_e2e import make_tree, scenario

NAME = "a'b \"c\" $(touch PWNED) `touch PWNED2`; touch PWNED3.txt"


@scenario
def main(v):
    folder = make_tree(v.data("files"), {NAME: "x", "other.txt": "y"})
    tool = args_recorder(v, "name-args")
    # The shell the template reader follows, whatever the machine's user has.
    v.extra_env["SHELL"] = "/bin/bash"

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    dialog = add_external_command(v, tool, "\"${Name}\" \"$(basename \"${FullName}\")\" '${Name}'", folder, "1086")
    v.picture(save_as="external-command-hostile-name")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CAddExternalCmdDlg")

    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    menu_item(v, "Tools", "Start External", "name-args")
    record = os.path.join(v.home, "name-args.txt")
    v.wait(lambda: os.path.exists(record) and open(record).read().count("\n") == 3, 15,
           "the command to run")
    assert open(record).read().split("\n")[:3] == [NAME] * 3, open(record).read()
    for where in (folder, v.program_dir, v.home):
        for marker in ("PWNED", "PWNED2", "PWNED3.txt"):
            assert not os.path.exists(os.path.join(where, marker)), "the name ran: %s" % marker

    # The name as script text of a second shell: refused before anything
    # runs, with the reason and the safe form.
    # (A blank first: xdotool would take a leading "-c" for its own option.)
    dialog = add_external_command(v, "sh", " -c \"less ${FullName}\"", folder, "1086")
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CAddExternalCmdDlg")
    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    menu_item(v, "Tools", "Start External", "sh")
    box = v.message_box(contains="Cannot run \"sh\": the value of ${FullName}")
    v.find(kind="widget", within=box, contains="script that \"sh\" runs with -c")
    v.find(kind="widget", within=box, contains="sh -c 'less \"$1\"' sh ${FullName}")
    v.picture(save_as="external-command-refused")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    assert "Cannot run \"sh\": the value of ${FullName}" in v.log()
    for where in (folder, v.program_dir, v.home):
        for marker in ("PWNED", "PWNED2", "PWNED3.txt"):
            assert not os.path.exists(os.path.join(where, marker)), "the name ran: %s" % marker
