"""Tools > Options... > "External commands": a command added on the page
(a title in the list, then its program and arguments) is, after OK, a
button of the Quick Launch bar and an item of Tools > Start External that
runs the program; Cancel drops a command added on the page."""

import os

from menus import args_recorder, menu_item
from varkel_e2e import scenario


def open_page(v):
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", text="Options..."))
    dialog = v.find(kind="window", name="CToolsOptions")
    tree = v.find(kind="widget", name="1002", within=dialog)
    v.click(v.find(kind="row", text="External commands", within=tree))
    return dialog, v.find(kind="widget", name="ExternalCommandsPage", within=dialog)


def add_command(v, page, title, program, arguments):
    v.click(v.find(kind="widget", name="NewButton", within=page))
    v.type(title)
    v.key("Return")
    v.click(v.find(kind="row", text=title, within=page))
    v.fill(v.find(kind="widget", name="1083", within=page), program)
    v.fill(v.find(kind="widget", name="1084", within=page), arguments)


@scenario
def main(v):
    tool = args_recorder(v, "page-args")

    v.start()
    # Room for the bars of the first row, Quick Launch last.
    v.resize(1390, 900)
    dialog, page = open_page(v)
    add_command(v, page, "Page tool", tool, "from-the-page")
    picture = v.picture(save_as="options-external-commands")
    assert not picture.is_blank(page.x, page.y, page.w, page.h // 2), "the page is blank"
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CToolsOptions")

    # The Quick Launch bar has its button, the menu its item.
    quick = v.find(kind="widget", cls="QToolBar", name="328", text="Quick Launch")
    button = v.find(kind="widget", cls="QToolButton", text="Page tool", within=quick, timeout=10)
    picture = v.picture(save_as="quick-launch-from-options")
    assert not picture.is_blank(button.x, button.y, button.w, button.h), "the button is blank"
    menu_item(v, "Tools", "Start External")
    v.click(v.find(kind="action", text="Page tool"))
    v.wait(lambda: os.path.exists(os.path.join(v.home, "page-args.txt")), 15, "the tool to run")
    assert v.text_file(v.home, "page-args.txt").split() == ["from-the-page"]

    # Cancel: a command added on the page goes with the dialog.
    dialog, page = open_page(v)
    v.find(kind="row", text="Page tool", within=page)
    add_command(v, page, "Dropped tool", tool, "x")
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
    v.absent(kind="window", name="CToolsOptions")
    menu_item(v, "Tools", "Start External")
    v.find(kind="action", text="Page tool")
    assert not v.query(kind="action", text="Dropped tool"), "Cancel kept the command"
    v.key("Escape", "Escape")

    v.exit_by_menu()
    settings = v.settings()
    assert tool in settings and "from-the-page" in settings, "the settings lack the command"
    assert "Dropped tool" not in settings
