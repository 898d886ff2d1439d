"""Enter on a file that nothing on the desktop opens (and no editor program
that starts) tells the user so in a message box naming the file; the panel
stays usable after the box is closed."""

from varkel_e2e import make_tree, scenario

TREE = {"sample.zzq": "nothing opens this", "other.txt": "x"}


@scenario
def main(v):
    folder = make_tree(v.data("unhandled"), TREE)
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains="sample.zzq |", within=panel))
    v.key("Return")
    box = v.message_box(contains="sample.zzq")
    v.find(kind="widget", within=box, contains="No program could open")
    v.picture(save_as="open-unhandled")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    v.find(kind="row", contains="other.txt |", within=panel)
