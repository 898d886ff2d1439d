""""Hot Paths" on the project bar opens "Edit list of" over the hot paths of
the active panel's window; an entry added there is kept after OK and shown
when the list opens again; Cancel drops what was typed."""

from menus import open_files_explorer
from varkel_e2e import scenario


def open_hot_paths(v):
    button = v.find(kind="widget", name="SplitButton33313")
    v.click(button, offset=(button.w // 4, button.h // 2))
    return v.find(kind="window", text="Edit list of")


@scenario
def main(v):
    v.start()
    v.click(open_files_explorer(v))
    dialog = open_hot_paths(v)
    v.find(kind="widget", cls="QLabel", text="Defined hot paths:", within=dialog)
    maximum = v.find(kind="widget", name="1119", text="10", within=dialog)
    assert maximum.has("D"), "the maximum can be edited for the hot paths"

    v.click(v.find(kind="widget", name="NewButton", within=dialog))
    v.type("/srv/projects")
    v.key("Return")
    v.find(kind="row", text="/srv/projects", within=dialog)
    picture = v.picture(save_as="hot-paths")
    lst = v.find(kind="widget", name="EditList", within=dialog)
    assert not picture.is_blank(lst.x, lst.y, lst.w, lst.h), "the list is blank"
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", text="Edit list of")

    dialog = open_hot_paths(v)
    v.find(kind="row", text="/srv/projects", within=dialog)
    v.click(v.find(kind="widget", name="NewButton", within=dialog))
    v.type("/tmp/dropped")
    v.key("Return")
    v.find(kind="row", text="/tmp/dropped", within=dialog)
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
    v.absent(kind="window", text="Edit list of")

    dialog = open_hot_paths(v)
    v.find(kind="row", text="/srv/projects", within=dialog)
    assert not v.query(kind="row", text="/tmp/dropped", within=dialog), "Cancel kept an entry"
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
