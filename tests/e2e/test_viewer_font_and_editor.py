"""In a viewer window Tools > Start External > Editor starts the editor
program of the settings with the shown file's path as its one argument (a
name with blanks and "$(...)" included), Ctrl+F8 opens the font dialog (a
larger size chosen there draws the text larger) and Alt+F1 the drives menu."""

import os

from varkel_e2e import scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def dark(c):
    return c[0] < 110 and c[1] < 110 and c[2] < 110


@scenario
def main(v):
    folder = v.data("notes")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "my $(id) notes.txt")
    with open(path, "w", encoding="utf-8") as f:
        f.write("WWWW MMMM WWWW\n")
    record = os.path.join(v.root, "record")
    editor = os.path.join(v.root, "editor.sh")
    with open(editor, "w") as f:
        f.write("#!/bin/sh\n"
                "for a in \"$@\"; do printf '%%s\\0' \"$a\"; done > '%s.tmp'\n"
                "mv '%s.tmp' '%s'\n" % (record, record, record))
    os.chmod(editor, 0o755)
    # A settings file without the size limit asks before showing any file.
    write_utf16(v.path("Varkel.ini"), "EDIT_PROGRAM_PATH=%s\r\nDISPLAYSIZE_INFO=10485760\r\n" % editor)

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains="notes.txt", within=panel))
    # Ctrl+D views the focused file (F3 would start the editor program).
    v.key("ctrl+d")
    window = v.find(kind="widget", cls="QMdiSubWindow", contains="notes.txt")
    text = v.find(kind="widget", name="textView", within=window, where=lambda n: n.w > 100)
    v.click(text)

    # The editor program gets the path whole.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Start External"))
    v.click(v.find(kind="action", text="Editor"))
    v.wait(lambda: os.path.exists(record), 20, "the editor program's record")
    with open(record, "rb") as f:
        args = f.read().split(b"\0")[:-1]
    assert args == [path.encode()], "the editor got %r" % args

    # Ctrl+F8: a larger size draws the words taller. The line's height is
    # measured, not its share of dark pixels, and only with no menu left over
    # the text: a menu still shown there inked the region as much as the
    # larger words, and its pixels can stay on the screen until the window
    # repaints there.
    def line_height():
        picture = v.picture()
        width = min(text.w, 600)
        tallest = run = 0
        for y in range(text.y, text.y + min(text.h, 120)):
            if picture.share_of(text.x, y, width, 1, dark) > 0:
                run += 1
                tallest = max(tallest, run)
            else:
                run = 0
        return tallest

    v.absent(kind="window", cls="QMenu")
    v.click(text)
    v.wait(lambda: 4 < line_height() < 30, 20, "the text drawn at its first size")
    before = line_height()
    v.key("ctrl+F8")
    dialog = v.find(kind="window", name="CViewerFontDlg")
    size = v.find(kind="widget", cls="QLineEdit", within=dialog, where=lambda n: n.text.isdigit())
    v.fill(size, "36")
    v.picture(save_as="viewer-font-dialog")
    v.key("Return")
    v.absent(kind="window", name="CViewerFontDlg")
    v.wait(lambda: line_height() > before * 2, 20, "the text drawn larger (%d rows high before)" % before)
    v.save_picture("viewer-font-larger")

    # Alt+F1 offers the drives; dismissed, the window keeps its file.
    v.click(text)
    v.key("alt+F1")
    v.find(kind="window", cls="QMenu")
    v.key("Escape")
    v.absent(kind="window", cls="QMenu")
    v.find(kind="widget", cls="QMdiSubWindow", contains="notes.txt")
