"""An external command run through the shell on a file whose name holds
shell text: the template puts the name in double quotes, inside "$( )" and
in single quotes, and the program gets the name byte for byte each time;
nothing in the name runs."""

import os

from menus import args_recorder, menu_item
from varkel_e2e import make_tree, scenario

NAME = "a'b \"c\" $(touch PWNED) `touch PWNED2`; touch PWNED3.txt"


@scenario
def main(v):
    folder = make_tree(v.data("files"), {NAME: "x", "other.txt": "y"})
    tool = args_recorder(v, "name-args")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains=NAME[:10], within=panel))
    menu_item(v, "Tools", "Start External")
    v.click(v.find(kind="action", contains="Add item into externals"))
    dialog = v.find(kind="window", name="CAddExternalCmdDlg")
    v.fill(v.find(kind="widget", name="1083", within=dialog), tool)
    v.fill(v.find(kind="widget", name="1084", within=dialog),
           "\"${Name}\" \"$(basename \"${FullName}\")\" '${Name}'")
    v.fill(v.find(kind="widget", name="1085", within=dialog), folder)
    v.click(v.find(kind="widget", name="1086", within=dialog))
    v.find(kind="widget", name="1086", within=dialog, where=lambda n: n.has("C"))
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
