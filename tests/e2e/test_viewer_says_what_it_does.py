"""What the editor windows tell the user matches what they do: F3 in a text
is labelled "Next Find" from the start (it finds, it does not quit); a hex
sequence found in the hex editor stays out of the main search box, also
after a restart; and the find pane that steps through Replace in Files
leaves the selected match in sight beside it."""

import os

from menus import open_file_in_hex, open_replace_in_files, search_in_pane, show_find_pane
from varkel_e2e import scenario


def search_box(v):
    return v.find(kind="widget", cls="QComboBox", name="32775")


@scenario
def main(v):
    text = os.path.join(v.root, "notes.txt")
    with open(text, "w") as f:
        f.write("".join("line %d of the notes\n" % i for i in range(50)))
    data = os.path.join(v.root, "bytes.bin")
    with open(data, "wb") as f:
        f.write(b"\x01\x02" * 3000 + b"\xde\xad\xbe\xef" + b"\x00" * 100)
    folder = v.data("docs")
    os.makedirs(folder)
    with open(os.path.join(folder, "long.txt"), "w") as f:
        f.write("".join("line %03d\n" % i for i in range(300)) + "first quokka\n" +
                "".join("line %03d\n" % i for i in range(300, 600)) + "quokka at the end\n")

    v.start()
    v.resize(1300, 950)

    # F3 in a text finds: its label says so from the first look.
    v.key("ctrl+o")
    v.answer_file_dialog(text)
    v.find(kind="widget", name="textView", contains="line 0 of the notes")
    # The bar's first labels for the editor (F4 "Hex" is the editor's own):
    # F3 is "Next Find" at once, not "Quit" for the window's first seconds.
    v.find(kind="widget", cls="QToolButton", text="Hex", timeout=15)
    labels = [n.text for n in v.query(kind="widget", cls="QToolButton")]
    assert "Quit" not in labels and "Next Find" in labels, labels

    # A hex sequence is no text for the search box.
    open_file_in_hex(v, data)
    search_in_pane(v, "ctrl+f", "Quick Find", {"1015": "de ad be ef"}, "1006", hex_syntax=True)
    v.find(kind="widget", name="hexEditor", contains="DE AD BE EF")
    assert "de ad" not in search_box(v).text.lower(), search_box(v).text
    v.exit_by_menu()
    settings = v.settings()
    assert "de ad be ef" not in settings, [l for l in settings.splitlines() if "de ad" in l]
    v.start()
    assert "de ad" not in search_box(v).text.lower(), search_box(v).text

    # Find Next of Replace in Files shows the match beside the pane it is
    # driven from.
    v.resize(1300, 950)
    open_replace_in_files(v, folder)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")
    v.click(v.find(kind="widget", cls="QPushButton", name="1006", text="&Find Next"))
    v.find(kind="widget", name="textView", contains="first quokka", timeout=60)
    # The editor opened for the file took the keys, and the pane folded (no
    # window manager gives them back): out again, the next step is taken
    # from it, as a user steps.
    v.click(show_find_pane(v, "1006"))

    def beside_pane():
        widgets = v.widgets()
        texts = [n for n in widgets if n.name == "textView" and "quokka at the end" in n.text]
        panes = [n for n in widgets if n.name == "AutoHideSlideOut"]
        if not texts or not panes:
            return None
        return (texts[0], panes[0]) if texts[0].x >= panes[0].x + panes[0].w else None

    v.wait(beside_pane, 60, "the selected match beside the find pane")
    v.picture(save_as="replace-step-beside-pane")
