"""The "..." beside the find pane's Look in opens "Project Settings": the
search folders alone, without tabs. A folder added in the list and saved
with Save As lands in the ".prj" file with the caption naming it; OK makes
the folders the project, whose sources join the project history."""

import os

from menus import open_files_explorer, show_find_pane
from varkel_e2e import make_tree, scenario


def open_project_settings(v):
    """A click on the "..." when the pane shows it whole; else (the pane is
    narrower than the find dialog) from the find text with Tab, which
    passes the look-in on its way."""
    pane = v.find(kind="widget", name="AutoHideSlideOut")
    button = v.find(kind="widget", name="1019")
    if button.x >= pane.x and button.x + button.w <= pane.x + pane.w:
        v.click(button)
    else:
        look_in = v.find(kind="widget", name="1017")
        v.click((max(look_in.x, pane.x) + 20, look_in.y + look_in.h // 2))
        for _ in range(4):
            v.key("Tab")
            if v.query(kind="widget", name="1019", where=lambda n: n.has("F")):
                break
        v.find(kind="widget", name="1019", where=lambda n: n.has("F"))
        v.key("space")
    return v.find(kind="window", name="CProjectSettingsDlg")


@scenario
def main(v):
    folder = make_tree(v.data("sources"), {"a.txt": "alpha\n"})
    project = v.data("work.prj")
    v.start()
    v.click(open_files_explorer(v))
    show_find_pane(v, "1017")
    dialog = open_project_settings(v)
    assert dialog.text.startswith("Project Settings"), dialog.text
    folders = v.find(kind="widget", name="1012", within=dialog)
    tabs = v.query(kind="widget", name="1004", within=dialog)
    assert not tabs, "the tabs show with one list: %r" % tabs
    v.find(kind="widget", contains="Search folders:", within=dialog)

    # A new line in the folder list, typed.
    v.click(v.find(kind="widget", name="NewButton", within=folders))
    v.find(kind="widget", name="EditListItem", within=dialog)
    v.type(folder)
    v.key("Return")
    v.find(kind="row", text=folder, within=dialog)

    # Save As writes the project file; the caption names it.
    v.click(v.find(kind="widget", cls="QPushButton", name="1006", within=dialog))
    v.answer_file_dialog(project)
    v.find(kind="window", name="CProjectSettingsDlg", text="Project Settings - work.prj")
    v.wait(lambda: os.path.exists(project), 10, "the project file")
    with open(project, "rb") as f:
        written = f.read()
    assert folder.encode() in written, written[:200]

    v.wait(lambda: v.picture().share_of(folders.x + 8, folders.y + folders.h * 3 // 4,
                                        folders.w - 16, folders.h // 5,
                                        lambda c: min(c) > 235) > 0.95,
           10, "the folder list on the screen")
    picture = v.picture(save_as="project-settings")
    assert not picture.is_blank(folders.x, folders.y, folders.w, folders.h // 3), "the list is blank"

    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CProjectSettingsDlg")
    # The project's sources joined the project history, kept at exit.
    v.exit_by_menu()
    history = [line for line in v.settings().splitlines() if line.startswith("PROJ_HISTORY")]
    assert any(folder in line for line in history), history
