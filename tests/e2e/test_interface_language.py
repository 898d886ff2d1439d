"""View > Language lists a translation file named in the settings; choosing it
renames the menus and the Output pane at once; English brings the built-in
texts back, and the choice is in the settings after exit."""

import os

from varkel_e2e import scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def choose_language(v, item):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text="Language"))
    v.click(v.find(kind="action", text=item))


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

    choose_language(v, translation)
    bar = v.find(kind="widget", cls="QMenuBar")
    datei = v.find(kind="action", text="Datei", within=bar)
    v.find(kind="action", text="Bearbeiten", within=bar)
    v.absent(kind="action", text="File", within=bar)
    v.find(kind="widget", name="AutoHide131", text="Ausgabe")
    shot = v.picture(save_as="interface-language-de")
    assert not shot.is_blank(datei.x, datei.y, datei.w, datei.h), "the translated menu is not drawn"

    # The item of the current language is checked.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text="Language"))
    item = v.find(kind="action", text=translation)
    assert item.has("C"), "the chosen translation is not checked: %r" % item
    v.key("Escape")
    v.key("Escape")

    choose_language(v, "English *")
    bar = v.find(kind="widget", cls="QMenuBar")
    v.find(kind="action", text="File", within=bar)
    v.absent(kind="action", text="Datei", within=bar)
    v.find(kind="widget", name="AutoHide131", text="Output")

    v.exit_by_menu()
    assert "INTERFACE_LANGUAGE=English *" in v.settings(), v.settings()[:2000]
