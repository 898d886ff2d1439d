"""File > Exit is enabled and ends the program as the window's close
button does: the settings are saved on the way out."""

from varkel_e2e import scenario


@scenario
def main(v):
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    file_menu = v.find(kind="action", text="File", within=bar)
    v.wait(lambda: not v.picture().is_blank(bar.x, bar.y, bar.w, bar.h), 10, "the menu bar to be drawn")
    v.click(file_menu)
    exit_item = v.find(kind="action", text="Exit", where=lambda n: n.parent.cls == "QMenu")
    assert not exit_item.has("D"), "File > Exit is disabled"
    v.click(exit_item)
    assert v.wait_exit() == 0
    assert "SaveIniFile: " in v.log(), "the settings were not saved on the way out"
    assert "Exit Time 1" in v.log()
    assert "PROJECT=" in v.settings()
