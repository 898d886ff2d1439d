"""File > Open of a text file, on a fresh settings folder and with a
two-panel window already open: the file's text shows in a window of its
own, whose tab is the active one."""

from varkel_e2e import make_tree, scenario

TEXT = "first line with quokka\nsecond line\nthird quokka line\n"


@scenario
def main(v):
    folder = make_tree(v.data("docs"), {"notes.txt": TEXT})
    v.start()
    v.key("ctrl+e")
    v.find(kind="row", contains="etc", timeout=20)

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="File", within=bar))
    v.click(v.find(kind="action", text="Open", where=lambda n: n.parent.cls == "QMenu"))
    v.answer_file_dialog(folder + "/notes.txt")

    text = v.find(kind="widget", name="textView", contains="second line", timeout=20)
    assert text.text.startswith("first line with quokka"), text.text
    v.find(kind="tab", text="notes.txt", where=lambda n: n.has("A"))
    picture = v.picture(save_as="open-file")
    # The text is drawn, not only held: dark pixels where the lines are.
    assert picture.share_of(text.x, text.y, text.w, 60, lambda c: sum(c) < 200) > 0.01, \
        "no text is drawn in the viewer"
