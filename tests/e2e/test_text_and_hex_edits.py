"""Text and hex show one file without losing an edit: a line typed into
the text and F4 asks to save first (Yes saves it, and the hex editor
shows the saved bytes); a byte typed in hex marks the tab with "*" and
Ctrl+S writes it; F4 back shows that byte in the text, and a second text
edit saved keeps both. Cancel at the question stays in the text with its
edit; No drops the edit and the hex editor shows the file as it is."""

import os

from varkel_e2e import scenario


def tab_title(v, name):
    return v.find(kind="widget", cls="QMdiSubWindow", contains=name).text


def answer(v, button):
    """Answers the save question; the main window takes the keys again
    (the server has no window manager to give it back the focus)."""
    box = v.message_box(contains="notes.txt")
    v.click(v.find(kind="widget", cls="QPushButton", within=box,
                   where=lambda n: n.text.replace("&", "") == button))
    v.absent(kind="window", cls="QMessageBox")
    v.focus_window()


@scenario
def main(v):
    data = os.path.join(v.root, "notes.txt")
    with open(data, "wb") as f:
        f.write(b"first line\nsecond line\nthird line\n")
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    window = v.find(kind="widget", cls="QMdiSubWindow", text="notes.txt")
    v.click(window, offset=(window.w // 2, window.h // 2))
    v.find(kind="widget", name="textView", contains="second line")

    # An edit at the end of line 2.
    v.key("ctrl+Home", "Down", "End")
    v.type("!")
    v.find(kind="widget", name="textView", contains="second line!")
    v.wait(lambda: "*" in tab_title(v, "notes.txt"), 15, "the tab to show the edit")

    # F4 asks first; Cancel stays in the text with the edit.
    v.key("F4")
    answer(v, "Cancel")
    v.absent(kind="widget", name="hexEditor")
    v.find(kind="widget", name="textView", contains="second line!")

    # Yes saves the text; the hex editor shows the saved bytes.
    v.key("F4")
    answer(v, "Yes")
    v.wait(lambda: open(data, "rb").read() == b"first line\nsecond line!\nthird line\n", 15,
           "the text edit on the disk")
    hexview = v.find(kind="widget", name="hexEditor", contains="66 69 72 73")
    # "second line!" is in the characters column.
    v.find(kind="widget", name="hexEditor", contains="6E 65 21")
    assert "*" not in tab_title(v, "notes.txt"), "the tab still shows an edit after saving"

    # 5A at offset 0, then Ctrl+S.
    v.click(hexview, offset=(hexview.w // 2, hexview.h // 2))
    v.key("ctrl+Home")
    v.type("5A")
    v.find(kind="widget", name="hexEditor", contains="0000 5A 69 72")
    v.wait(lambda: "*" in tab_title(v, "notes.txt"), 15, "the tab to show the hex edit")
    v.key("ctrl+s")
    v.wait(lambda: open(data, "rb").read() == b"Zirst line\nsecond line!\nthird line\n", 15,
           "both edits on the disk")
    v.wait(lambda: "*" not in tab_title(v, "notes.txt"), 15, "the tab without the mark")

    # Back in the text, the hex edit is there; another edit saved keeps both.
    v.key("F4")
    v.absent(kind="widget", name="hexEditor")
    v.find(kind="widget", name="textView", contains="Zirst line")
    v.key("ctrl+End")
    v.type("fourth")
    v.key("ctrl+s")
    v.wait(lambda: open(data, "rb").read() == b"Zirst line\nsecond line!\nthird line\nfourth", 15,
           "every edit on the disk")

    # No drops an edit: the hex editor shows the file as it is.
    v.type("X")
    v.find(kind="widget", name="textView", contains="fourthX")
    v.key("F4")
    answer(v, "No")
    hexview = v.find(kind="widget", name="hexEditor", contains="66 6F 75 72 74 68")
    assert "68 58" not in hexview.text, "the dropped edit shows in hex"
    v.wait(lambda: "*" not in tab_title(v, "notes.txt"), 15, "the tab without the dropped edit")
    assert open(data, "rb").read().endswith(b"fourth"), "the dropped edit reached the disk"
    v.key("F4")
    text = v.find(kind="widget", name="textView", contains="fourth")
    assert "fourthX" not in text.text, "the dropped edit came back in the text"
