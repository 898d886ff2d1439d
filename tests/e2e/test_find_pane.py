"""The find pane: the first click on its edge tab opens it, wide enough
that Find All shows without scrolling; Escape while typing in a field
leaves the pane (and the text) alone; Enter in Find what searches the
panel's folder and lists the files grep lists (Match case off: grep -i),
each with the folder it lies in, and says how many it found."""

import subprocess

from varkel_e2e import make_tree, scenario

TREE = {
    "a.txt": "one quokka here\n",
    "b.txt": "nothing to see\n",
    "sub": {"c.txt": "QUOKKA in capitals\n", "d.html": "<p>a quokka</p>\n", "e.log": "wombat\n"},
}


def inside(inner, outer):
    return (outer.x <= inner.x and outer.y <= inner.y and inner.x + inner.w <= outer.x + outer.w
            and inner.y + inner.h <= outer.y + outer.h)


@scenario
def main(v):
    folder = make_tree(v.data("docs"), TREE)
    v.start()

    # In the window of a first start, one click opens the pane, and its
    # Find All button shows whole.
    v.click(v.find(kind="widget", name="AutoHide288"))
    pane = v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    find_all = v.find(kind="widget", cls="QPushButton", name="1006")
    assert inside(find_all, pane), "Find All %r lies outside the pane %r" % (find_all, pane)
    v.picture(save_as="find-pane-open")
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.absent(kind="widget", name="AutoHideSlideOut")

    # Room for the results from here on.
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    look_in = v.find(kind="widget", cls="QComboBox", name="1017")
    assert look_in.text.rstrip("/") == folder, "Look in is %r, not the panel's folder" % look_in.text
    # Typed once the field has the keyboard: a click while the pane still
    # slides out can leave the keys to another field.
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.key("Escape")
    v.find(kind="widget", name="AutoHideSlideOut")
    # The pane was already in the widget map: wait for the typed text to
    # reach it too.
    v.find(kind="widget", cls="QComboBox", name="1015", text="quokka")

    v.key("Return")
    results = v.find(kind="widget", name="1040")
    v.find(kind="row", within=results, contains="c.txt", timeout=30)
    v.wait(lambda: v.find(kind="widget", cls="QPushButton", name="1006").text == "&Find All", 30,
           "the search to end")
    shown = sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")
    grep = subprocess.run(["grep", "-rli", "quokka", folder], capture_output=True, text=True)
    expected = sorted(p.rsplit("/", 1)[1] for p in grep.stdout.split())
    assert shown == expected, "found %s, grep -rli finds %s" % (shown, expected)
    # Found files come from many folders: a Path column (past the pane's
    # right edge here) says which.
    folders = {cells[0]: cells for _, cells in v.rows(results) if cells[0] != ".."}
    assert any(c.rstrip("/") == folder + "/sub" for c in folders["c.txt"]), folders["c.txt"]
    assert any(c.rstrip("/") == folder for c in folders["a.txt"]), folders["a.txt"]
    v.find(kind="widget", name="FoundCount", text="Files found: %d" % len(expected))
    v.picture(save_as="find-pane-results")
