"""Quick Replace's "Replace All" into an editor window replaces every match
as one edit: one Ctrl+Z shows the whole text as it was, one Ctrl+Y every
replacement again, and Ctrl+S writes them."""

import os

from menus import search_in_pane
from varkel_e2e import scenario


@scenario
def main(v):
    data = os.path.join(v.root, "fruit.txt")
    original = b"".join(b"line %d: apple pear pineapple\n" % i for i in range(400))
    replaced = original.replace(b"apple", b"plum")
    with open(data, "wb") as f:
        f.write(original)
    v.start()
    # Room for the editor's whole lines beside the pane, which takes its
    # own room from the window.
    v.resize(1300, 950)
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    editor = v.find(kind="widget", cls="QMdiSubWindow", text="fruit.txt")
    v.find(kind="widget", name="textView", contains="line 0: apple pear pineapple")

    # Quick Replace (Ctrl+H), driven from the keyboard: a click in the
    # slid-out pane may fold it, and the clicks meant for its fields then
    # land on whatever the pane covered.
    search_in_pane(v, "ctrl+h", "Quick Replace", {"1015": "apple", "1027": "plum"}, "7")

    v.find(kind="widget", name="textView", contains="399: plum pear pineplum")
    v.click(editor, offset=(editor.w // 2, editor.h // 2))
    v.key("ctrl+z")

    def shows_no_replacement():
        view = v.query(kind="widget", name="textView", contains="apple pear pineapple")
        return view and "plum" not in view[0].text

    v.wait(shows_no_replacement, 15, "one undo to bring the whole text back")
    v.key("ctrl+y")
    v.find(kind="widget", name="textView", contains="plum pear pineplum")
    v.key("ctrl+s")
    v.wait(lambda: open(data, "rb").read() == replaced, 15, "the file to hold every replacement")
