"""Quick Replace's "Replace All" into an editor window replaces every match
as one edit: one Ctrl+Z shows the whole text as it was, one Ctrl+Y every
replacement again, and Ctrl+S writes them."""

import os

from menus import show_find_pane
from varkel_e2e import scenario


@scenario
def main(v):
    data = os.path.join(v.root, "fruit.txt")
    original = b"".join(b"line %d: apple pear pineapple\n" % i for i in range(400))
    replaced = original.replace(b"apple", b"plum")
    with open(data, "wb") as f:
        f.write(original)
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    editor = v.find(kind="widget", cls="QMdiSubWindow", text="fruit.txt")

    # The replace button's arrow chooses Quick Replace.
    show_find_pane(v, "33435")
    replace = v.find(kind="widget", name="33435")
    v.click(replace, offset=(replace.w - 5, replace.h // 2))
    v.click(v.find(kind="action", text="Quick Replace"))
    if not v.query(kind="widget", name="AutoHideSlideOut"):
        show_find_pane(v, "1027")
    # Filled as a user fills them, each once it has the keyboard: a click
    # while the pane still slid out left the keys to the field that had it.
    v.fill(v.find(kind="widget", name="1015"), "apple")
    v.fill(v.find(kind="widget", name="1027"), "plum")
    v.click(v.find(kind="widget", name="7"))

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
