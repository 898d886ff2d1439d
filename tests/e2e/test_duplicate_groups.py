"""Edit > Find and Replace > Search duplicate... over the panel's folder:
the panel lists the files that have a twin, and a Group column after the
name says which belong together (equal content, equal number); a folder
listed after it has no such column."""

from varkel_e2e import make_tree, scenario

TREE = {
    "a1.txt": "same text A\n",
    "a2.txt": "same text A\n",
    "sub": {"a3.txt": "same text A\n", "b2.txt": "same text B\n"},
    "b1.txt": "same text B\n",
    "single.txt": "nothing like it\n",
}


def menu_item(v, *path):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        item = v.find(kind="action", where=lambda n: (n.text == text or n.text.startswith(text + " "))
                      and not n.has("D"))
        v.click(item)


@scenario
def main(v):
    folder = make_tree(v.data("twins"), TREE)
    other = make_tree(v.data("other"), {"plain.txt": "x"})
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("a1.txt")))
    menu_item(v, "Edit", "Find and Replace", "Search duplicate...")

    group = v.find(kind="section", text="Group", timeout=60)
    panel = v.find(kind="widget", name="CViewPicturesList",
                   where=lambda n: any(a.name == n.name and a.x == n.x and a.y == n.y
                                       for a in group.ancestors()))
    # The rows of the result: five files with a twin, never the single one.
    v.wait(lambda: len([c for _, c in v.rows(panel) if c[0] != ".."]) == 5, 60, "the five twins")
    cells = {c[0]: c for _, c in v.rows(panel) if c[0] != ".."}
    assert set(cells) == {"a1.txt", "a2.txt", "a3.txt", "b1.txt", "b2.txt"}, cells
    # Cells come in the columns' own order; the section tells which is the
    # group's. On screen it stands right after the name.
    names = v.find(kind="section", text="Name", within=panel)
    assert names.x + names.w <= group.x <= names.x + names.w + 2, (names, group)
    groups = {name: c[int(group.cls)] for name, c in cells.items()}
    assert groups["a1.txt"] == groups["a2.txt"] == groups["a3.txt"], groups
    assert groups["b1.txt"] == groups["b2.txt"], groups
    assert {groups["a1.txt"], groups["b1.txt"]} == {"1", "2"}, groups
    v.picture(save_as="duplicate-groups")

    # A folder listed in that panel again: no Group column.
    v.click(v.find(kind="row", within=panel, where=lambda n: n.text.startswith("a1.txt")))
    v.go_to_folder(other)
    v.absent(kind="section", text="Group")
