"""A click on a panel's column header sorts the list by that column at once
(the rows on the screen change, not only after the next repaint) and the
header shows the sort arrow; a second click sorts the other way."""

from varkel_e2e import make_tree, scenario

FILES = {"beta.txt": "b" * 10, "alpha.txt": "a" * 3000, "gamma.txt": "c" * 700, "sub": {}}


def names(v, panel):
    return [cells[0] for _, cells in v.rows(panel)]


def file_order(v, panel):
    return [n for n in names(v, panel) if n.endswith(".txt")]


def arrow_pixels(picture, section):
    # The arrow sits at the right end of the section's caption.
    box = (section.x + section.w - 16, section.y + 2, 12, section.h - 4)
    return picture.share_of(*box, lambda c: sum(c) < 300)


@scenario
def main(v):
    folder = make_tree(v.data("sort"), FILES)
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    assert file_order(v, panel) == ["alpha.txt", "beta.txt", "gamma.txt"], file_order(v, panel)
    table = v.find(kind="widget", cls="QTableView", within=panel)

    name = v.find(kind="section", text="Name", within=panel)
    before = v.picture()
    assert arrow_pixels(before, name) == 0, "an arrow shows before any sort"
    v.click(name)
    v.wait(lambda: file_order(v, panel) == ["gamma.txt", "beta.txt", "alpha.txt"], 10,
           "the files sorted by name, last first")
    v.wait(lambda: v.picture().colours(table.x, table.y, table.w, 100) != before.colours(table.x, table.y, table.w, 100),
           5, "the rows on the screen to change")
    after = v.picture(save_as="sort-name-down")
    assert arrow_pixels(after, v.find(kind="section", text="Name", within=panel)) > 0, \
        "the Name header shows no sort arrow"

    v.click(v.find(kind="section", text="Name", within=panel))
    v.wait(lambda: file_order(v, panel) == ["alpha.txt", "beta.txt", "gamma.txt"], 10,
           "the files sorted by name, first first")
    assert names(v, panel)[0] == "..", "the parent row left its place"
