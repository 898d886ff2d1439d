"""Shift+Alt+Enter makes the main window cover the screen with nothing but
the windows' content: no menu, bars, tabs or status bar. Ctrl+F11 brings
everything back where it was. Tools > Customize Interface... then changes
the flat-bars setting while the user watches; Cancel undoes it, OK keeps
it, and the settings file holds it when the program ends. The next start
draws the bars with the kept look."""

import re

from varkel_e2e import SCREEN, scenario


def main_window(v):
    return v.find(kind="window", name="CMainFrame")


def flat_setting(v):
    found = re.search(r"^SHOW_FLAT_TOOLBAR=(TRUE|FALSE)\r?$", v.settings(), re.M)
    return found.group(1) if found else None


def first_bar_picture(v):
    """The top bar, its place and a picture of the screen, the pointer
    away from every button (a flat button shows raised under it)."""
    bar = min(v.query(kind="widget", cls="QToolBar"), key=lambda n: (n.y, n.x))
    v.mouse_move(SCREEN[0] - 5, SCREEN[1] - 5)
    return bar, v.picture()


def toggle_flat_bars(v):
    """Tools > Customize Interface..., then a click on "Flat Toolbars";
    answers the dialog and whether the box was checked before."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    v.click(v.find(kind="action", contains="Customize Interface"))
    dialog = v.find(kind="window", name="CCustomizeInterfaceDlg", text="Customize Interface")
    flat = v.find(kind="widget", name="1174", within=dialog)
    was_checked = flat.has("C")
    v.click(flat)
    v.wait(lambda: v.find(kind="widget", name="1174").has("C") != was_checked, 10,
           "the check box to change")
    return dialog, was_checked


@scenario
def main(v):
    v.start()
    v.find(kind="widget", cls="QMenuBar")
    v.find(kind="widget", cls="QStatusBar")
    before = main_window(v)
    flat_bar, flat_shot = first_bar_picture(v)

    v.key("shift+alt+Return")
    v.wait(lambda: (lambda w: (w.x, w.y, w.w, w.h) == (0, 0) + tuple(SCREEN))(main_window(v)),
           15, "the main window covering the screen")
    for cls in ("QMenuBar", "QToolBar", "QStatusBar", "QTabBar", "QDockWidget"):
        v.absent(kind="widget", cls=cls)
    shot = v.picture(save_as="full-screen")
    assert not shot.is_blank(0, 0, SCREEN[0], SCREEN[1]), "the full-screen window is blank"

    v.key("ctrl+F11")
    v.find(kind="widget", cls="QMenuBar")
    v.find(kind="widget", cls="QStatusBar")
    v.find(kind="widget", cls="QToolBar")
    v.wait(lambda: (lambda w: (w.x, w.y, w.w, w.h) == (before.x, before.y, before.w, before.h))(
        main_window(v)), 15, "the main window back at its place")

    # The look dialog: a change shows at once, Cancel undoes it; shown
    # again it has the state from before, and OK keeps the change.
    dialog, was_checked = toggle_flat_bars(v)
    picture = v.picture(save_as="customize-interface")
    swatch = v.find(kind="widget", name="1026", within=dialog)
    assert len(picture.colours(swatch.x + 4, swatch.y + 4, swatch.w - 8, swatch.h - 8)) >= 2, \
        "the colour button shows no swatch"
    v.click(v.find(kind="widget", name="2", within=dialog))
    v.absent(kind="window", name="CCustomizeInterfaceDlg")
    v.focus_window()
    dialog, checked = toggle_flat_bars(v)
    assert checked == was_checked, "Cancel did not undo the change"
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CCustomizeInterfaceDlg")

    v.focus_window()
    v.exit_by_menu()
    assert flat_setting(v) == ("FALSE" if was_checked else "TRUE"), \
        "the settings file holds SHOW_FLAT_TOOLBAR=%s" % flat_setting(v)

    # The next start wears the kept look: the same bar drawn otherwise.
    v.start()
    v.find(kind="widget", cls="QStatusBar")
    v.wait(lambda: first_bar_picture(v)[0].w == flat_bar.w, 10, "the top bar at its width")
    bar, shot = first_bar_picture(v)
    assert (bar.x, bar.y, bar.h) == (flat_bar.x, flat_bar.y, flat_bar.h), "the top bar moved"
    v.save_picture("look-at-next-start")
    differing = sum(1 for y in range(bar.y, bar.y + bar.h) for x in range(bar.x, bar.x + bar.w)
                    if shot.pixel(x, y) != flat_shot.pixel(x, y))
    assert differing > 50, "the bar looks as before (%d pixels differ)" % differing
