"""Tools > Search Project mounts an index file and saves the project to a
file of the user's choosing; File > GUI Translation > Load switches the
menus to the chosen translation at once and Save As writes the table;
Ctrl+U opens a console window."""

import os

from menus import menu_item
from varkel_e2e import scenario


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def answer_file_dialog(v, name, path):
    v.answer_file_dialog(path, kind="window", name=name)


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    os.makedirs(v.data(), exist_ok=True)
    index = v.data("words.idx")
    with open(index, "wb") as f:
        f.write(b"an index file\n")
    project = v.data("work.prj")
    translation = v.data("deutsch.lng")
    write_utf16(translation, "LOCALE_LOCALE=German\r\nLOCALE_LANG=7\r\nLOCALE_SUBLANG=1\r\n"
                             "MENU_0=&Datei\r\nMENU_1=&Bearbeiten\r\n")
    saved_translation = v.data("saved.lng")
    v.start()

    menu_item(v, "Tools", "Search Project", "Index Mount...")
    answer_file_dialog(v, "IndexMountDialog", index)
    menu_item(v, "Tools", "Search Project", "Save As...")
    answer_file_dialog(v, "ProjectSaveDialog", project)
    v.wait(lambda: os.path.exists(project), 10, "the project file")
    with open(project, "rb") as f:
        text = f.read().decode("latin-1")
    assert text.startswith("# Indexes:\r\n%s\r\n# Folders:" % index), text[:300]

    menu_item(v, "File", "GUI Translation", "Load")
    answer_file_dialog(v, "TranslationLoadDialog", translation)
    bar = v.find(kind="widget", cls="QMenuBar")
    datei = v.find(kind="action", text="Datei", within=bar)
    v.find(kind="action", text="Bearbeiten", within=bar)
    v.absent(kind="action", text="File", within=bar)
    shot = v.picture(save_as="translation-loaded")
    assert not shot.is_blank(datei.x, datei.y, datei.w, datei.h), "the translated menu is not drawn"

    # The File menu has a "Save As..." of its own: the submenu's is the one
    # to the right of "GUI Translation".
    menu_item(v, "Datei", "GUI Translation")
    submenu = v.find(kind="action", text="GUI Translation")
    v.click(v.find(kind="action", text="Save As...",
                   where=lambda n: n.x >= submenu.x + submenu.w - 10))
    answer_file_dialog(v, "TranslationSaveDialog", saved_translation)
    v.wait(lambda: os.path.exists(saved_translation), 10, "the saved translation")
    with open(saved_translation, "rb") as f:
        saved = f.read().decode("utf-16")
    assert "MENU_0=&Datei" in saved, saved[:300]

    # Ctrl+U in a file panel: a console window without a folder.
    v.click(v.find(kind="row", contains="etc"))
    v.key("ctrl+u")
    v.find(kind="widget", name="CViewConsole", where=lambda n: n.w > 200, timeout=30)
    v.picture(save_as="ctrl-u-console")
