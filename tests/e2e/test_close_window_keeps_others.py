"""Closing one window keeps the others as they were: with a results window,
two file-manager windows, a viewer and a console open as tabs, Esc in the
viewer, `exit` in the console and the x of the current tab each close only
their window; the window of the tab that becomes current shows maximised
over the whole tab area (never a small frame on a grey area), and every
tab clicked afterwards shows its window whole."""

import os

from varkel_e2e import E2EFailure, scenario


def tabs(v):
    return v.query(kind="tab", where=lambda n: n.parent.cls == "QTabBar")


def current_tab(v):
    found = [t for t in tabs(v) if t.has("A")]
    return found[0] if found else None


def click_tab(v, index):
    """Clicks the tab until it is current: the tabs move as one closes, and
    a click at a place the map had not caught up with lands on another."""
    for attempt in range(3):
        v.click(v.find(kind="tab", name=index, where=lambda n: n.parent.cls == "QTabBar"))
        try:
            return v.wait(lambda: current_tab(v) is not None and current_tab(v).name == index,
                          10 if attempt == 2 else 3, "the clicked tab current")
        except E2EFailure:
            if attempt == 2:
                raise


def shown_whole(v):
    """The window of the current tab covers the tab area below the tabs."""
    area = v.find(kind="widget", cls="QMdiArea")
    tab = current_tab(v)
    if tab is None:
        return False
    windows = [w for w in v.query(kind="widget", cls="QMdiSubWindow")
               if w.text == tab.text and w.w >= area.w - 8 and w.h >= area.h - tab.h - 16]
    return bool(windows)


def assert_shown_whole(v, what):
    v.wait(lambda: shown_whole(v), 15, "the current tab's window maximised " + what)
    area = v.find(kind="widget", cls="QMdiArea")
    picture = v.picture(save_as="close-window-" + what.replace(" ", "-"))
    # The grey of an empty area would fill it in one colour.
    assert not picture.is_blank(area.x + 40, area.y + 60, area.w - 80, area.h - 100), \
        "the tab area is empty " + what


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    text = v.data("notes.txt")
    os.makedirs(os.path.dirname(text))
    with open(text, "w") as f:
        f.write("one\ntwo\n")
    v.start()
    v.wait(lambda: len(tabs(v)) >= 1, 20, "the first window's tab")
    for _ in range(2):
        before = len(tabs(v))
        v.key("ctrl+e")
        v.wait(lambda: len(tabs(v)) == before + 1, 20, "a new file-manager tab")
    v.key("ctrl+o")
    v.answer_file_dialog(text)
    v.find(kind="tab", contains="notes.txt")
    v.open_console()
    count = len(tabs(v))
    assert count >= 5, [t.text for t in tabs(v)]

    # `exit` in the console closes the console alone.
    v.type("exit")
    v.key("Return")
    v.wait(lambda: len(tabs(v)) == count - 1, 20, "the console's tab to go")
    assert_shown_whole(v, "after exit in the console")

    # Esc in the viewer.
    v.click(v.find(kind="tab", contains="notes.txt"))
    v.wait(lambda: current_tab(v) is not None and "notes.txt" in current_tab(v).text, 10,
           "the viewer's tab current")
    v.wait(lambda: shown_whole(v), 15, "the viewer maximised")
    v.click(v.find(kind="widget", cls="QMdiSubWindow", contains="notes.txt"))
    v.key("Escape")
    v.wait(lambda: len(tabs(v)) == count - 2, 15, "the viewer's tab to go")
    assert_shown_whole(v, "after Esc in the viewer")

    # The x of the current tab.
    closing = current_tab(v)
    buttons = [b for b in v.query(kind="widget", within=closing.parent)
               if b.cls.endswith("CloseButton") and b.x >= closing.x and b.x + b.w <= closing.x + closing.w]
    assert buttons, "no close button on the current tab"
    v.click(buttons[0])
    v.wait(lambda: len(tabs(v)) == count - 3, 15, "the tab to go")
    assert_shown_whole(v, "after the tab's close button")

    # Every tab clicked shows its window whole.
    for index in [t.name for t in tabs(v)]:
        click_tab(v, index)
        v.wait(lambda: shown_whole(v), 15, "the clicked tab's window maximised")
