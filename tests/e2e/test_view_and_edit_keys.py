"""F3 in a file panel: on two selected folders the Size column shows what
each of them holds; on a file, with an editor program set, that program
starts in the file's folder with the file's path as its one argument, a
name with blanks, quotes and "$(...)" included."""

import os

from menus import make_size_folders, row_cells
from varkel_e2e import scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "p")
    make_size_folders(folder)
    odd = "a $(touch x) 'q' b.txt"
    with open(os.path.join(folder, odd), "w") as f:
        f.write("odd")

    # The editor program writes its arguments, NUL-separated, and its
    # working folder.
    record = os.path.join(v.root, "record")
    editor = os.path.join(v.root, "editor.sh")
    with open(editor, "w") as f:
        f.write("#!/bin/sh\n"
                "for a in \"$@\"; do printf '%%s\\0' \"$a\"; done > '%s.tmp'\n"
                "pwd >> '%s.tmp'\n"
                "mv '%s.tmp' '%s'\n" % (record, record, record, record))
    os.chmod(editor, 0o755)
    # The listing keeps sizes (what F3 writes the folder totals into).
    write_utf16(v.path("Varkel.ini"),
                "EDIT_PROGRAM_PATH=%s\r\nSEARCH_COLLECT_TIMESIZE=TRUE\r\n" % editor)

    v.start()
    # Wide enough for the Size column beside the names.
    v.resize(1300, 900)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="row", within=panel, contains="d2", timeout=15)
    before = row_cells(v, panel, "d1")
    assert before is not None, "the panel lists d1"

    # Select the two folders with Insert and press F3.
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "d1"))
    v.key("Insert", "Insert")
    v.key("F3")

    # A listed folder shows no size of its own (blank or 0) until F3
    # totals it: 5,000 bytes below d1 (whole kilobytes), 77 in d2.
    def size_of(name):
        cells = row_cells(v, panel, name)
        return cells[-1].strip() if cells else None

    v.wait(lambda: size_of("d1") in ("4 KB", "5 KB") and size_of("d2") == "77", 30,
           "the Size column of both folders (d1 %r, d2 %r)" % (size_of("d1"), size_of("d2")))
    picture = v.picture(save_as="view-folder-sizes")
    assert not picture.is_blank(panel.x, panel.y, panel.w, panel.h), "the panel is drawn blank"
    assert not os.path.exists(record), "F3 on folders started the editor program"

    # F3 on the file with the odd name: the editor program gets it whole.
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == odd))
    v.key("F3")
    v.wait(lambda: os.path.exists(record), 20, "the editor program to run")
    with open(record, "rb") as f:
        data = f.read().decode("utf-8")
    parts = data.split("\0")
    args, pwd = parts[:-1], parts[-1].strip()
    assert args == [os.path.join(folder, odd)], "the program got %r" % args
    assert pwd == folder, "the program ran in %r" % pwd
    assert not os.path.exists(os.path.join(folder, "x")), "a name ran as a command"
    assert not os.path.exists(os.path.join(v.program_dir, "x")), "a name ran as a command"
