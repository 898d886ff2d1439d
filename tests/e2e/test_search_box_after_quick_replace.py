"""The main window's search box shows its results as a list whatever style
the find pane was last in: after Quick Replace, a word typed into
the search box and Enter brings the pane back in "Find In Files" with the
files found listed and counted, and Save Paths As writes those files, not
the folders of the panel behind the pane."""

import os

from menus import choose_style_from_arrow, save_paths, saved_lines, show_find_pane
from varkel_e2e import make_tree, scenario

WORD = "quokka"
TREE = {"alpha.txt": "a %s\n" % WORD, "beta.txt": "nothing\n",
        "one": {"gamma.txt": "%s again\n" % WORD}, "two": {}, "three": {}}


@scenario
def main(v):
    folder = make_tree(v.data("docs"), TREE)
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    panel = v.go_to_folder(folder)

    # Quick Replace, from the replace button's arrow: no results list in
    # that style. The pane may fold as the menu closes: it comes out again.
    show_find_pane(v, "33435")
    choose_style_from_arrow(v, "33435", "Quick Replace", "33435")
    if not v.query(kind="widget", name="33435"):
        show_find_pane(v, "33435")
    v.find(kind="widget", name="33435", text="Quick Replace", timeout=15)
    assert not v.query(kind="widget", name="1040"), "Quick Replace shows a results list"

    # Back in the panel, the word into the search box and Enter.
    row = v.find(kind="row", within=panel, where=lambda n: n.text.startswith("beta.txt"))
    v.click(row, offset=(row.w - 12, row.h // 2))
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
    v.key("Return")

    try:
        results = v.find(kind="widget", name="1040", timeout=60)
    except AssertionError:
        results = show_find_pane(v, "1040")
    v.find(kind="widget", name="FoundCount", text="Files found: 2", timeout=60)
    v.wait(lambda: sorted(c[0] for _, c in v.rows(results) if c[0] != "..") == ["alpha.txt", "gamma.txt"],
           30, "the list to show the two files found")
    assert "Find In Files" in v.find(kind="widget", name="33434").text
    v.picture(save_as="search-box-after-quick-replace")

    out = os.path.join(v.root, "found.txt")
    save_paths(v, out)
    lines = saved_lines(out)
    assert lines[0] == "Item(s): 2", lines
    assert sorted(lines[1:]) == [os.path.join(folder, "alpha.txt"), os.path.join(folder, "one", "gamma.txt")], lines
