"""A panel keeps what the user gave it: opening the Folders pane leaves it on
its folder, Ctrl+Q that hides the filter bar brings back the rows its filter
hid, and after a restart each folder tab lists its own folder again."""

from varkel_e2e import make_tree, scenario


def names_shown(v, panel):
    return sorted(n.text.split(" | ")[0] for n in v.query(kind="row", within=panel))


@scenario
def main(v):
    alpha = make_tree(v.data("alpha"), {"abacus.txt": "a", "abbey.txt": "b", "zebra.txt": "z"})
    beta = make_tree(v.data("beta"), {"beta-only.txt": "b"})
    v.start()
    v.open_file_manager()
    first = v.go_to_folder(alpha)

    def panel():
        return v.find(kind="widget", name="CViewPicturesList",
                      where=lambda n: (n.x, n.y) == (first.x, first.y))

    everything = ["..", "abacus.txt", "abbey.txt", "zebra.txt"]
    v.wait(lambda: names_shown(v, panel()) == everything, 15, "every file listed")

    # The Folders pane opens with the home folder current in its tree; the
    # panel stays where it was.
    v.click(v.find(kind="widget", name="AutoHide302"))
    pane = v.find(kind="widget", name="CViewExplorerTree",
                  where=lambda n: not any(a.cls == "QMdiSubWindow" for a in n.ancestors()))
    tree = v.find(kind="widget", name="107", within=pane)
    v.find(kind="row", text=v.home, within=tree)
    v.picture(save_as="folders-pane-open")
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    assert path.text.rstrip("/") == alpha, "the path bar went to %r" % path.text
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == alpha)
    assert names_shown(v, panel()) == everything, "the panel lists %r" % names_shown(v, panel())

    # Filter bar: typing narrows, Ctrl+Q hides the bar and its filter.
    v.click(v.find(kind="row", within=panel(), where=lambda n: n.text.startswith("zebra.txt")))
    v.key("ctrl+1")
    v.find(kind="widget", cls="QLineEdit", within=panel(), where=lambda n: n.has("F"))
    v.type("ab")
    v.wait(lambda: names_shown(v, panel()) == ["..", "abacus.txt", "abbey.txt"], 15, "only the ab rows")
    v.key("ctrl+q")
    v.absent(kind="widget", cls="QLineEdit", within=panel(), text="ab")
    v.wait(lambda: names_shown(v, panel()) == everything, 15, "every row back once the bar is hidden")
    v.picture(save_as="filter-bar-hidden")

    # A second folder tab goes to beta; the first stays on alpha.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text="Folder Tabs"))
    v.click(v.find(kind="action", text="New folder tab"))
    strip = v.find(kind="widget", name="VrkFolderTabs", within=panel(), timeout=10)
    v.wait(lambda: len(v.query(kind="tab", within=strip)) == 2, 10, "two folder tabs")
    v.click(v.find(kind="row", within=panel(), where=lambda n: n.text.startswith("abbey.txt")))
    v.go_to_folder(beta)
    v.wait(lambda: names_shown(v, panel()) == ["..", "beta-only.txt"], 15, "beta listed")

    v.exit_by_menu()
    v.start()
    window = v.find(kind="widget", cls="QMdiSubWindow", timeout=30,
                    where=lambda n: n.text.rstrip("/") in (alpha, beta))
    # The panel that had the tabs has them again.
    strip = v.find(kind="widget", name="VrkFolderTabs", within=window, timeout=20)
    v.wait(lambda: len(v.query(kind="tab", within=strip)) == 2, 10, "two folder tabs after the restart")

    def tabbed_panel():
        return v.find(kind="widget", name="CViewPicturesList", within=window,
                      where=lambda n: v.query(kind="widget", name="VrkFolderTabs", within=n))

    for index, (folder, names) in enumerate([(alpha, everything), (beta, ["..", "beta-only.txt"])]):
        strip = v.find(kind="widget", name="VrkFolderTabs", within=window)
        v.click(v.query(kind="tab", within=strip)[index])
        v.wait(lambda: names_shown(v, tabbed_panel()) == names, 15, "tab %d to list %s" % (index, folder))
        v.wait(lambda: v.find(kind="widget", cls="QComboBox", name="32882").text.rstrip("/") == folder, 10,
               "the path bar to show %s" % folder)
    v.picture(save_as="folder-tabs-restored")
