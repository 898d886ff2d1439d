"""A first start shows the main window with its menu bar and toolbars,
writes its start-up log, and its menus open under the mouse."""

from varkel_e2e import scenario


@scenario
def main(v):
    v.start()
    bar = v.find(kind="widget", cls="QMenuBar")
    v.wait(lambda: not v.picture().is_blank(bar.x, bar.y, bar.w, bar.h), 10, "the menu bar to be drawn")
    v.picture(save_as="start")
    assert "Start Time 8" in v.log()

    v.click(v.find(kind="action", text="File", within=bar))
    menu = v.find(kind="window", cls="QMenu")
    v.find(kind="action", contains="Open", within=menu)
    v.key("Escape")
    v.absent(kind="window", cls="QMenu")
