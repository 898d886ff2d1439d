"""Close and start again: the path bar shows the folder used last, the
search box the text typed last (not the find pane's file types with it),
the search history is kept, and the two-panel window comes back with its
folder."""

from varkel_e2e import make_tree, scenario


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"a.txt": "one quokka\n", "b.txt": "none\n"})
    v.start()
    v.open_file_manager()
    v.go_to_folder(folder)
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), "quokka")
    v.key("Return")
    v.find(kind="row", within=v.find(kind="widget", name="1040"), contains="a.txt", timeout=30)

    v.exit_by_menu()
    assert "SEARCH_HISTORY=quokka" in v.settings().splitlines(), "the search history was not kept"
    v.start()

    path = v.find(kind="widget", cls="QComboBox", name="32882")
    assert path.text.rstrip("/") == folder, "the path bar shows %r" % path.text
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    assert search.text == "quokka", "the search box shows %r" % search.text
    window = v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == folder,
                    timeout=20)
    v.find(kind="row", within=window, contains="a.txt", timeout=20)

    # The history lists the text in the search box's drop-down.
    v.click(search, offset=(search.w - 8, search.h // 2))
    v.find(kind="row", text="quokka", where=lambda n: "QComboBox" not in n.cls)
    v.key("Escape")
    v.picture(save_as="restart")
