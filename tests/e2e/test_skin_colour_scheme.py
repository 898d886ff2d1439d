"""Tools > Customize Interface...: a skin folder typed into "Theme resource
path" offers its INI colour schemes; choosing one colours the windows at
once, OK keeps it and the next start shows it again."""

import os

from varkel_e2e import scenario

GREEN = (10, 120, 30)


def near(colour, want=GREEN, slack=14):
    return all(abs(a - b) < slack for a, b in zip(colour, want))


def green_share(v, node):
    return v.picture().share_of(node.x, node.y, node.w, node.h, near)


@scenario
def main(v):
    skins = os.path.join(v.root, "skins")
    os.makedirs(skins)
    with open(os.path.join(skins, "green.ini"), "w") as f:
        f.write("[SysMetrics]\nBtnFace = %d %d %d\nWindow = 250 250 200\n" % GREEN)

    v.start()
    status = v.find(kind="widget", cls="QStatusBar")
    assert green_share(v, status) < 0.1, "the window is green before any scheme"

    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Customize Interface"))
    dialog = v.find(kind="window", name="CCustomizeInterfaceDlg", text="Customize Interface")
    path = v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="1169", within=dialog))
    v.fill(path, skins)
    ini = v.find(kind="widget", name="1171", within=dialog, where=lambda n: not n.has("D"), timeout=10)
    # The box lists an empty item, then the folder's schemes: the arrow key
    # picks the first.
    v.click(ini)
    v.key("Down")
    v.find(kind="widget", name="1171", text="green.ini", within=dialog)

    v.wait(lambda: green_share(v, v.find(kind="window", name="CCustomizeInterfaceDlg")) > 0.4, 10,
           "the dialog in the scheme's colour")
    v.wait(lambda: green_share(v, v.find(kind="widget", cls="QStatusBar")) > 0.5, 10,
           "the main window in the scheme's colour")
    v.picture(save_as="skin-colour-scheme")
    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))

    v.restart()
    v.wait(lambda: green_share(v, v.find(kind="widget", cls="QStatusBar")) > 0.5, 15,
           "the scheme worn again after a restart")
    assert "green.ini" in v.settings(), "the settings lack the scheme"
