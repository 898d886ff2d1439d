"""Ctrl+F5 in a file panel opens "File content copy" with the focused file as
the From file; a copied range over a replaced range of the To file, without a
result file, rewrites the To file in place."""

import os

from varkel_e2e import scenario


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "d")
    os.makedirs(folder)
    with open(os.path.join(folder, "from.bin"), "wb") as f:
        f.write(b"abcdefghij")
    target = os.path.join(folder, "to.bin")
    with open(target, "wb") as f:
        f.write(b"0123456789")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, contains="from.bin", timeout=15))
    v.key("ctrl+F5")
    dialog = v.find(kind="window", name="CFileContentCopyDlg", timeout=15)
    v.find(kind="widget", name="1192", within=dialog, contains="from.bin")

    def fill(name, text):
        v.fill(v.find(kind="widget", name=name, within=dialog), text)

    fill("1187", "2")      # copy offset
    fill("1188", "3")      # copy count
    fill("1189", "4")      # replace offset
    fill("1190", "1")      # replace count
    # A bare To name would go to the other panel's folder ("/" here).
    fill("1039", target)
    # Without a result file the result replaces the To file.
    v.click(v.find(kind="widget", name="1135", within=dialog))
    v.find(kind="widget", name="1040", within=dialog, where=lambda n: n.has("D"))
    v.wait(lambda: not v.picture().is_blank(dialog.x, dialog.y, dialog.w, dialog.h), 10,
           "the dialog to be drawn")
    v.picture(save_as="content-copy-dialog")
    v.click(v.find(kind="widget", cls="QPushButton", within=dialog, text="OK"))
    v.absent(kind="window", name="CFileContentCopyDlg")

    v.wait(lambda: open(target, "rb").read() == b"0123cde56789", 20, "the spliced To file")
    assert not [n for n in os.listdir(folder) if n.endswith(".tmp")], "the temporary file stayed"
    assert open(os.path.join(folder, "from.bin"), "rb").read() == b"abcdefghij"
