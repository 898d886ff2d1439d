"""In the hex editor Alt+F9 opens "Go To Offset": a number typed there and
OK bring that offset into view. Ctrl+F9 opens the hex settings: a column
switched off disappears at once, Cancel brings it back, OK keeps the change,
and the settings file holds it when the program ends."""

import os

from menus import open_file_in_hex
from varkel_e2e import scenario

SIZE = 1 << 20  # six address digits


def rows(v, **conditions):
    """The rows the hex editor shows, each split into its columns' words;
    the map cuts long texts, so the last row may be partial and is left out."""
    text = v.find(kind="widget", name="hexEditor", **conditions).text
    return [[word for word in row.split(" ") if word] for row in text.splitlines()[:-1]]


def digits_only(words):
    return all(len(word) == 2 for word in words)


@scenario
def main(v):
    data = os.path.join(v.root, "sample.bin")
    with open(data, "wb") as f:
        # No blank among the characters, so a row splits into its columns.
        f.write(bytes(b if b != 0x20 else 0x21 for b in range(256)) * (SIZE // 256))
    v.start()
    open_file_in_hex(v, data)
    first = rows(v, contains="000000 00 01 02 03")
    per_row = len(first[0]) - 2  # the address and the characters

    # Go to the middle of the file, counted in bytes from the beginning.
    v.key("alt+F9")
    dialog = v.find(kind="window", name="GoToOffsetDlg")
    v.find(kind="widget", name="unitButton", text="Byte&s", within=dialog)
    v.find(kind="widget", name="originList", text="beginning", within=dialog)
    v.click(v.find(kind="widget", name="offsetEdit", within=dialog))
    v.key("ctrl+a")
    v.type(str(SIZE // 2))
    v.click(v.find(kind="widget", name="ok", within=dialog))
    v.absent(kind="window", name="GoToOffsetDlg")
    # No window manager gives the focus back to the main window.
    v.focus_window()

    def middle_shown():
        shown = v.query(kind="widget", name="hexEditor")
        if not shown:
            return False
        top = int(shown[0].text.split(" ", 1)[0], 16)
        # The target row is in view: the top row is at most a window's
        # rows above it.
        return SIZE // 2 - 200 * per_row <= top <= SIZE // 2

    v.wait(middle_shown, 15, "the rows around the middle of the file")

    # Ctrl+F9: the character column off shows at once, Cancel restores it.
    v.key("ctrl+F9")
    settings = v.find(kind="window", name="CHexSettingsDlg")
    ascii_box = v.find(kind="widget", name="ascii", within=settings)
    assert ascii_box.has("C"), "the character column is not checked"
    v.click(ascii_box)
    v.wait(lambda: all(len(r[0]) == 6 and digits_only(r[1:]) for r in rows(v)), 15,
           "rows of an address and digits only")
    v.click(v.find(kind="widget", name="cancel", within=settings))
    v.absent(kind="window", name="CHexSettingsDlg")
    v.focus_window()
    v.wait(lambda: all(len(r) == per_row + 2 and len(r[-1]) == per_row for r in rows(v)), 15,
           "the character column back after Cancel")

    # The address column off, kept with OK.
    v.key("ctrl+F9")
    settings = v.find(kind="window", name="CHexSettingsDlg")
    v.click(v.find(kind="widget", name="address", within=settings))
    v.click(v.find(kind="widget", name="ok", within=settings))
    v.absent(kind="window", name="CHexSettingsDlg")
    v.wait(lambda: all(digits_only(r[:-1]) and len(r[-1]) > 2 for r in rows(v)), 15,
           "rows of digits and characters only")
    hexview = v.find(kind="widget", name="hexEditor")
    picture = v.picture(save_as="hex-dialogs")
    assert not picture.is_blank(hexview.x, hexview.y, hexview.w, hexview.h), "the hex editor is blank"

    v.focus_window()
    v._exit_ok = True
    v.key("alt+F4")
    assert v.wait_exit(30) == 0
    saved = v.settings()
    assert "VIEW_HEX_SHOW_ADDRESS=FALSE" in saved, saved[:2000]
    assert "VIEW_HEX_SHOW_ASCII=TRUE" in saved, saved[:2000]
