"""In a two-panel window the left panel makes a chain of folders with F7,
renames a file with F2 (an existing name is refused with the system's
reason, "Cannot move '…/old.txt' to '…/taken.txt': File exists", the
call and its number in the log, and both files stay),
Ctrl+C puts a file on the clipboard and Ctrl+V in the right panel copies it
there while the source stays; Alt+A opens "Change Attributes" over the
focused file."""

import os

from varkel_e2e import scenario


def names(v, panel):
    return [n.text.split(" | ")[0] for n in v.query(kind="row", within=panel)]


def answer_name(v, key, text):
    dialog = v.find(kind="window", name=key, timeout=15)
    edit = v.find(kind="widget", cls="QLineEdit", within=dialog)
    v.fill(edit, text)
    v.key("Return")
    v.absent(kind="window", name=key)


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    os.makedirs(left)
    os.makedirs(right)
    for name, text in (("keep.txt", "keep me\n"), ("old.txt", "old\n"), ("taken.txt", "taken\n")):
        with open(os.path.join(left, name), "w") as f:
            f.write(text)
    with open(os.path.join(right, "already.txt"), "w") as f:
        f.write("here\n")

    v.start()
    panel, target = v.open_two_folders(left, right)
    v.wait(lambda: "keep.txt" in names(v, panel), 20, "the left panel to list its files")
    v.wait(lambda: "already.txt" in names(v, target), 20, "the right panel to list its folder")

    # F7: a chain of folders.
    v.click(v.find(kind="row", within=panel, contains="keep.txt"))
    v.key("F7")
    answer_name(v, "IDD_CREATE_FOLDER", "made/deeper")
    v.wait(lambda: os.path.isdir(os.path.join(left, "made", "deeper")), 20, "the folders")
    v.wait(lambda: "made" in names(v, v.shown_panels()[0]), 20, "the panel to show the folder")

    # F2 onto an existing name: the error, both files intact.
    v.click(v.find(kind="row", within=panel, contains="old.txt"))
    v.key("F2")
    dialog = v.find(kind="window", name="IDD_RENAME_ITEM", timeout=15)
    v.find(kind="widget", cls="QLineEdit", within=dialog, contains="old.txt")
    v.picture(save_as="rename-dialog")
    answer_name(v, "IDD_RENAME_ITEM", "taken.txt")
    # The refusal is said in words with the system's reason; the call's name
    # and number go to the log.
    box = v.message_box(contains="Cannot move '%s' to '%s': File exists" % (
        os.path.join(left, "old.txt"), os.path.join(left, "taken.txt")), timeout=15)
    assert not v.query(kind="widget", within=box, contains="MoveFile"), "the call's name shown"
    v.wait(lambda: "MoveFile failed with error 17" in v.log(), 20, "the numbers in the log")
    v.picture(save_as="rename-refused")
    v.click(v.find(kind="widget", cls="QPushButton", within=box))
    v.absent(kind="window", cls="QMessageBox")
    assert open(os.path.join(left, "old.txt")).read() == "old\n"
    assert open(os.path.join(left, "taken.txt")).read() == "taken\n"

    # F2 to a free name renames.
    v.click(v.find(kind="row", within=panel, contains="old.txt"))
    v.key("F2")
    answer_name(v, "IDD_RENAME_ITEM", "new.txt")
    v.wait(lambda: os.path.exists(os.path.join(left, "new.txt")), 20, "the renamed file")
    assert not os.path.exists(os.path.join(left, "old.txt"))
    v.wait(lambda: "new.txt" in names(v, v.shown_panels()[0]), 20, "the row to show the new name")

    # Ctrl+C in the left panel, Ctrl+V in the right one.
    v.click(v.find(kind="row", within=panel, contains="keep.txt"))
    v.key("ctrl+c")
    v.click(v.find(kind="row", within=target, contains="already.txt"))
    v.key("ctrl+v")
    copied = os.path.join(right, "keep.txt")
    v.wait(lambda: os.path.exists(copied) and open(copied).read() == "keep me\n", 20,
           "the pasted copy")
    assert os.path.exists(os.path.join(left, "keep.txt")), "the paste removed its source"
    v.wait(lambda: "keep.txt" in names(v, v.shown_panels()[1]), 20, "the right panel to show it")

    # Alt+A: the attributes of the focused file.
    v.click(v.find(kind="row", within=panel, contains="keep.txt"))
    v.key("alt+a")
    dialog = v.find(kind="window", name="CChangeAttributesDlg", timeout=15)
    v.find(kind="widget", name="1054", within=dialog, contains="Read only")
    picture = v.picture(save_as="change-attributes-e2e")
    assert not picture.is_blank(dialog.x, dialog.y, dialog.w, dialog.h), "the dialog is blank"
    v.key("Escape")
    v.absent(kind="window", name="CChangeAttributesDlg")
