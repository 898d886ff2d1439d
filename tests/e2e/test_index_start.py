"""Tools > Search Project > Index > Start builds the index of the folders in
the index parameters (from a file panel: of the panel's selection, here the
same folder): the index files appear in the user's data folder (not the
program's), the status bar says where once the build is over, and then Start
is offered again while Pause and Stop are greyed. Index Mount... then takes
the file built and the status bar names it."""

import os

from varkel_e2e import scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def open_index_menu(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Search Project"))
    v.click(v.find(kind="action", text="Index"))
    # Only the open menus are shown: Start and Pause are the Index menu's.
    return {name: v.find(kind="action", text=name) for name in ("Start", "Pause")}


@scenario
def main(v):
    docs = os.path.join(v.home, "docs")
    os.makedirs(docs)
    for i in range(12):
        with open(os.path.join(docs, "note%02d.txt" % i), "w") as f:
            f.write("kestrel number %d walks the index\n" % i)
    write_utf16(v.path("Varkel.ini"), "INDEX_VEC_FOLDERS=%s,\r\n" % docs)
    # The user's data folder is there already, as after any earlier run: a
    # build that made it would change the listing of the panel's folder,
    # whose refresh then puts its item count over the build's message.
    saved = os.path.join(v.home, ".local", "share", "Varkel", "tmp")
    os.makedirs(os.path.dirname(saved), exist_ok=True)
    v.start()
    # The start window's file panel is the active view, and there the index
    # commands are the panel's: they index its selection (or focused row),
    # which replaces the configured folders. The panel's row is the folder.
    panel = v.go_to_folder(v.home)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.split(" | ")[0] == "docs"))

    items = open_index_menu(v)
    assert not items["Start"].has("D"), "Start is greyed with no job"
    assert items["Pause"].has("D"), "Pause is offered with no job"
    v.click(items["Start"])

    v.wait(lambda: os.path.isdir(saved) and len(os.listdir(saved)) > 0, 30,
           "the index files in %s" % saved)
    built = os.path.join(saved, "Index.idx")
    v.find(kind="widget", contains="Index built: " + built, timeout=30)
    assert not os.path.exists(v.path("tmp")), "index files in the program's folder"

    def ended():
        v.key("Escape", "Escape", "Escape")
        items = open_index_menu(v)
        return not items["Start"].has("D") and items["Pause"].has("D")
    v.wait(ended, 30, "Start offered again once the build has ended")
    v.picture(save_as="index-menu-after-build")
    v.key("Escape", "Escape", "Escape")

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Search Project"))
    v.click(v.find(kind="action", contains="Index Mount"))
    v.answer_file_dialog(built, kind="window", name="IndexMountDialog")
    v.find(kind="widget", contains="Index mounted: " + built)
    v.picture(save_as="index-mounted")
