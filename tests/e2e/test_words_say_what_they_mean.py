"""Each word says what it means here, or the item is not offered: the panel
menu picks volumes for the left and right panel, the item pane's figure is
the space available to the user, the find pane is "Find Files"; in Tools >
Options the largest file size reads "No limit", the list pages say what
their files hold, and an editor program left empty because $VISUAL names a
terminal editor with no terminal to run it says why; "Start at login" writes
an entry whose file name has no blanks; the e-mail settings name TLS from
the start as such and offer no dial-up."""

import os

from varkel_e2e import scenario

UNWANTED = ("xdg-open", "x-terminal-emulator")


def path_without_openers(v):
    """A $PATH that holds everything the usual one does but the desktop's
    opener and terminal: no editor default can come from them."""
    farm = v.data("path")
    os.makedirs(farm)
    for folder in os.environ.get("PATH", "/usr/bin:/bin").split(os.pathsep):
        if not os.path.isdir(folder):
            continue
        for name in os.listdir(folder):
            target = os.path.join(farm, name)
            if name not in UNWANTED and not os.path.lexists(target):
                os.symlink(os.path.join(folder, name), target)
    return farm


def menu(v, *path):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        v.click(v.find(kind="action", text=text))


def close_menus(v):
    for _ in range(3):
        v.key("Escape")


@scenario
def main(v):
    v.extra_env.update({"PATH": path_without_openers(v), "VISUAL": "vim", "EDITOR": ""})
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Files Manage"))
    v.find(kind="action", text="Volumes for Left Panel... Alt+F1")
    v.find(kind="action", text="Volumes for Right Panel... Alt+F2")
    assert not v.query(kind="action", contains="Drive L"), "a drive letter menu item"
    close_menus(v)
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", text="Display Information"))
    v.find(kind="action", text="Available to you on volume")
    assert not v.query(kind="action", contains="quotas"), "quotas named"
    close_menus(v)
    assert not v.query(contains="Simple search filter"), "the find pane's old title"
    v.find(kind="widget", name="AutoHide288", text="Find Files")

    # Tools > Options.
    menu(v, "Tools", "Options...")
    dialog = v.find(kind="window", name="CToolsOptions")
    editor = v.find(kind="row", within=dialog, where=lambda n: n.text.startswith("Edit program path"))
    assert editor.text.rstrip(" |") == "Edit program path", editor.text
    v.click(editor)
    help_text = v.find(kind="widget", name="PropertyGridHelp", within=dialog, contains="VISUAL=vim")
    assert "built-in editor" in help_text.text, help_text.text
    v.picture(save_as="options-editor-note")
    login = v.find(kind="row", within=dialog, where=lambda n: n.text.startswith("Start at login"))
    v.click(login, double=True)

    tree = v.find(kind="widget", name="1002", within=dialog)
    v.click(v.find(kind="row", text="Translations", within=tree))
    v.find(within=dialog, contains="Files that translate the program")
    v.click(v.find(kind="row", text="Language descriptors", within=tree))
    v.find(within=dialog, contains="Files that describe a language")
    assert not v.query(within=dialog, contains="which contains"), "the old captions"
    search_general = v.query(kind="row", text="General", within=tree)[-1]
    v.click(search_general)
    v.find(kind="row", within=dialog, text="File Size Max | No limit")
    assert not v.query(within=dialog, contains="18446744073709551615"), "the largest number shown"

    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    autostart = os.path.join(v.home, ".config", "autostart")
    v.wait(lambda: os.path.isdir(autostart) and os.listdir(autostart), 20, "the login entry")
    assert os.listdir(autostart) == ["varkel.desktop"], os.listdir(autostart)

    # E-mails > Configure.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Emails", within=v.find(kind="window", cls="QMenu")))
    v.click(v.find(kind="action", text="Configure"))
    dialog = v.find(kind="window", name="CEmailsConfiguration")
    assert not v.query(within=dialog, contains="Auto Connect"), "dial-up offered"
    v.click(v.find(kind="widget", name="1226", within=dialog))
    v.find(kind="row", text="TLS from the start (SMTPS)")
    assert not v.query(kind="row", contains="SSL v2"), "the old connection name"
    v.picture(save_as="emails-connection-types")
    v.key("Escape")
    v.key("Escape")
    v.absent(kind="window", name="CEmailsConfiguration")
