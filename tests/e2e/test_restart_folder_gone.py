"""A panel whose folder was deleted while the program was closed comes back
at the nearest folder above it that still exists, and a note over its list
says so; the note goes once the panel lists another folder."""

import shutil

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    top = make_tree(v.data("top"), {"kept.txt": "x", "deep": {"inner": {"a.txt": "a"}}})
    inner = v.data("top", "deep", "inner")
    v.start()
    v.open_file_manager()
    v.go_to_folder(inner)
    v.exit_by_menu()

    shutil.rmtree(v.data("top", "deep"))
    v.start()
    window = v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == top,
                    timeout=30)
    panel = v.find(kind="widget", name="CViewPicturesList", within=window, timeout=20,
                   where=lambda p: bool(v.query(kind="row", within=p, contains="kept.txt")))
    note = v.find(kind="widget", name="VrkFolderNote", within=panel)
    assert inner in note.text and "no longer exists" in note.text and top in note.text, note.text
    rows = v.query(kind="row", within=panel)
    assert all(r.y >= note.y + note.h for r in rows), "the note covers the rows"
    picture = v.picture(save_as="restart-folder-gone")
    assert not picture.is_blank(note.x, note.y, note.w, note.h), "the note is drawn blank"
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    assert path.text.rstrip("/") == top, "the path bar shows %r" % path.text
    assert ("The folder %s no longer exists" % inner) in v.log(), v.log()[-2000:]

    # Another folder: the note goes.
    other = make_tree(v.data("other"), {"b.txt": "b"})
    v.click(v.find(kind="row", within=panel, contains="kept.txt"))
    v.go_to_folder(other)
    v.absent(kind="widget", name="VrkFolderNote")
