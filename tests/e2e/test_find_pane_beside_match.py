"""The find pane slid out over a text does not hide the match it found:
the text is shown beside the pane with the match's line in sight, and
takes the whole window again when the pane folds."""

import os

from menus import search_in_pane
from varkel_e2e import scenario


@scenario
def main(v):
    data = os.path.join(v.root, "long.txt")
    with open(data, "w") as f:
        for i in range(600):
            f.write("needle at the start of line 450\n" if i == 450 else "line %03d\n" % i)
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    window = v.find(kind="widget", cls="QMdiSubWindow", text="long.txt")
    v.click(window, offset=(window.w // 2, window.h // 2))
    whole = v.find(kind="widget", name="textView", contains="line 000")

    search_in_pane(v, "ctrl+f", "Quick Find", {"1015": "needle"}, "1006")

    def beside_pane():
        widgets = v.widgets()
        texts = [n for n in widgets if n.name == "textView" and "needle at the start" in n.text]
        panes = [n for n in widgets if n.name == "AutoHideSlideOut"]
        return (texts[0], panes[0]) if texts and panes else None

    text, pane = v.wait(beside_pane, 20, "the match in sight with the pane out")
    assert text.x >= pane.x + pane.w, "the pane %r covers the text %r" % (pane, text)
    picture = v.picture(save_as="find-pane-beside-match")
    assert not picture.is_blank(text.x, text.y, text.w, text.h // 2), "the text beside the pane is blank"

    # A click in the text folds the pane; the text takes the window again.
    v.click(text)
    v.absent(kind="widget", name="AutoHideSlideOut")
    v.wait(lambda: v.find(kind="widget", name="textView").x <= whole.x, 15,
           "the text to take the whole window again")
