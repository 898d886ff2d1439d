"""The path bar drives the window the user sees. With a viewer as the first
tab and a two-panel window in front, the Output pane slid out and folded
again and a row of the left panel clicked: a folder typed into the path bar
and Enter lists it in that panel, in front; the viewer stays behind under
its own name. F6 then moves, from the panel, and opens no viewer's Text
Filter."""

import os

from varkel_e2e import make_tree, scenario


def main_tabs(v):
    return [t for t in v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")
            if not any(a.name == "CViewPicturesList" for a in t.ancestors())]


def front_tab(v):
    tabs = [t for t in main_tabs(v) if t.has("A")]
    return tabs[0].text.rstrip("/") if tabs else None


@scenario
def main(v):
    docs = make_tree(v.data("docs"), {"a.txt": "alpha text\n", "b.txt": "beta\n"})
    other = make_tree(v.data("other"), {"x.txt": "x\n", "y.txt": "y\n"})
    v.start(os.path.join(docs, "a.txt"))
    v.resize(1300, 950)
    v.find(kind="widget", name="textView", contains="alpha text", timeout=30)
    v.open_file_manager()
    panel = v.go_to_folder(docs)
    v.wait(lambda: front_tab(v) == docs, 20, "the two-panel window in front")

    # The Output pane out, and folded again.
    v.click(v.find(kind="widget", name="AutoHide131"))
    v.find(kind="widget", name="PaneContent131", timeout=15)
    v.click(v.find(kind="widget", name="AutoHide131"))
    v.absent(kind="widget", name="PaneContent131", timeout=15)
    assert front_tab(v) == docs, "folding the Output pane brought %r to the front" % front_tab(v)

    row = v.find(kind="row", within=panel, where=lambda n: n.text.startswith("b.txt"))
    v.click(row, offset=(row.w - 12, row.h // 2))
    v.go_to_folder(other)
    v.wait(lambda: front_tab(v) == other, 20, "the two-panel window, now on %s, in front" % other)
    assert v.panel_lists(v.shown_panels()[0], other), "the left panel does not list %s" % other
    assert any(t.text == "a.txt" for t in main_tabs(v)), [t.text for t in main_tabs(v)]
    v.picture(save_as="path-bar-front-window")

    # F6 is the panel's Move.
    row = v.find(kind="row", within=v.shown_panels()[0], where=lambda n: n.text.startswith("x.txt"))
    v.click(row, offset=(row.w - 12, row.h // 2))
    v.key("F6")
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    assert "Move" in dialog.text, dialog.text
    v.key("Escape")
    v.absent(kind="window", name="CFileCopyDlg")
