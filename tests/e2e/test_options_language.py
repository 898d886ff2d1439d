"""Tools > Options...: the user types a translation file into "GUI Language"
and presses OK; the menus, the bars' and panes' titles change at once, and
the choice is in the settings after exit."""

import os
import time

from varkel_e2e import TIMEOUT_SCALE, scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


@scenario
def main(v):
    os.makedirs(v.data(), exist_ok=True)
    translation = v.data("deutsch.lng")
    write_utf16(translation, "LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                             "MENU_0=&Datei\r\nMENU_1=&Bearbeiten\r\n"
                             "ID_WINDOWS_OUTPUT=Ausgabe\r\n")
    write_utf16(v.path("Varkel.ini"), "INTERFACE_TRANSLATION=%s\r\n" % translation)
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.find(kind="action", text="File", within=bar)
    v.find(kind="widget", name="AutoHide131", text="Output")

    # Options is greyed while a job runs: on a loaded machine the first
    # window's listing may still be at work.
    for _ in range(20 * TIMEOUT_SCALE):
        v.click(v.find(kind="action", text="Tools", within=bar))
        options = v.find(kind="action", text="Options...")
        if not options.has("D"):
            break
        v.key("Escape")
        time.sleep(1)
    v.click(options)
    dialog = v.find(kind="window", name="CToolsOptions")
    row = v.find(kind="row", contains="GUI Language", within=dialog)
    # The value half of the row: its editor takes the typed name.
    v.click(row, offset=(row.w * 3 // 4, row.h // 2))
    v.key("ctrl+a")
    v.type(translation)
    v.key("Return")
    v.find(kind="row", contains=translation, within=dialog)
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")

    bar = v.find(kind="widget", cls="QMenuBar")
    datei = v.find(kind="action", text="Datei", within=bar)
    v.find(kind="action", text="Bearbeiten", within=bar)
    v.absent(kind="action", text="File", within=bar)
    v.find(kind="widget", name="AutoHide131", text="Ausgabe")
    shot = v.picture(save_as="options-language-de")
    assert not shot.is_blank(datei.x, datei.y, datei.w, datei.h), "the translated menu is not drawn"

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Datei", within=bar))
    v.click(v.find(kind="action", text="Exit", where=lambda n: n.parent is not None and n.parent.cls == "QMenu"))
    assert v.wait_exit() == 0, "the program did not end cleanly"
    assert "INTERFACE_LANGUAGE=%s" % translation in v.settings(), v.settings()[:2000]
