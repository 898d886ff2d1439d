"""Tools > Search Project > Settings opens "Project Settings" over the
search project; a folder added and OK makes it the project: the project box
shows the new sources, and they are in the project history at exit."""

from varkel_e2e import make_tree, scenario


def project_box(v):
    return v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="32882"))


@scenario
def main(v):
    folder = make_tree(v.data("sources"), {"a.txt": "alpha\n"})
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Search Project"))
    v.click(v.find(kind="action", text="Settings"))
    dialog = v.find(kind="window", name="CProjectSettingsDlg")
    assert dialog.text.startswith("Project Settings"), dialog.text
    folders = v.find(kind="widget", name="1012", within=dialog)

    v.click(v.find(kind="widget", name="NewButton", within=folders))
    v.find(kind="widget", name="EditListItem", within=dialog)
    v.type(folder)
    v.key("Return")
    v.find(kind="row", text=folder, within=dialog)
    v.picture(save_as="project-settings-menu")
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", name="CProjectSettingsDlg")

    v.wait(lambda: folder in project_box(v).text, 10, "the project box to show the folder")
    v.exit_by_menu()
    history = [line for line in v.settings().splitlines() if line.startswith("PROJ_HISTORY")]
    assert any(folder in line for line in history), history
