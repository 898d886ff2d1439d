"""Tools > Options... opens "Program Options": four roots of pages, the
general settings first. Unchecking a display column and pressing OK takes
that column out of the panel worked in; Cancel changes nothing."""

from varkel_e2e import make_tree, scenario


def open_options(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Options..."))
    return v.find(kind="window", name="CToolsOptions")


def type_shown(v):
    return any(v.query(kind="section", text="Type", within=p) for p in v.shown_panels())


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"a.txt": "alpha\n", "b.html": "<p>b</p>\n"})
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.find(kind="section", text="Type", within=panel)

    dialog = open_options(v)
    assert dialog.text == "Program Options", dialog.text
    tree = v.find(kind="widget", name="1002", within=dialog)
    for root in ("General Settings", "Search Settings", "Display Columns", "View system settings"):
        v.find(kind="row", text=root, within=tree)
    v.find(kind="row", contains="Memory cache", within=dialog)
    v.find(kind="row", contains="GUI Language", within=dialog)
    # The dialog painted: the tree's empty lower half is its white ground.
    v.wait(lambda: v.picture().share_of(tree.x + 4, tree.y + tree.h * 3 // 4, tree.w - 8,
                                        tree.h // 5, lambda c: min(c) > 235) > 0.95,
           10, "the page tree on the screen")
    picture = v.picture(save_as="options-dialog")
    assert not picture.is_blank(tree.x, tree.y, tree.w, tree.h // 3), "the page tree is blank"

    # Cancel after a change: the column stays.
    columns_root = v.find(kind="row", text="Display Columns", within=tree)
    v.click(columns_root)
    type_row = v.find(kind="row", where=lambda n: n.text.startswith("Type |"), within=dialog)
    v.click(type_row)
    v.key("space")
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    assert type_shown(v), "Cancel took the column out"

    # OK: the panel worked in loses the column.
    v.click(v.find(kind="row", within=panel))
    dialog = open_options(v)
    tree = v.find(kind="widget", name="1002", within=dialog)
    v.click(v.find(kind="row", text="Display Columns", within=tree))
    v.click(v.find(kind="row", where=lambda n: n.text.startswith("Type |"), within=dialog))
    v.key("space")
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    v.wait(lambda: not v.query(kind="section", text="Type", within=v.find(kind="widget", name="CViewPicturesList", where=lambda n: n.x == panel.x and n.y == panel.y)),
           10, "the Type column to leave the panel")
    v.find(kind="section", text="Name", within=panel)
