"""Steps several scenarios take the same way: opening a window through the
menus or its keys."""

import os


def open_files_explorer(v):
    """View > Files Explorer: a two-panel window over "/"; answers the
    left panel's ".." row, which a click makes the active panel."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", contains="Files Explorer"))
    return v.find(kind="row", contains="..")


def open_file_in_hex(v, path):
    """Ctrl+O opens PATH in an editor window; F4 in it shows the hex editor.
    Answers the window's tab."""
    v.key("ctrl+o")
    v.find(kind="window", cls="QFileDialog")
    v.type(path)
    v.key("Return")
    v.absent(kind="window", cls="QFileDialog")
    window = v.find(kind="widget", cls="QMdiSubWindow", text=os.path.basename(path))
    v.click(window)
    v.key("F4")
    return window


def show_find_pane(v, control):
    """Clicks the find pane's tab at the window's edge until the pane is out
    (the first click after a start may only give the window the focus)."""
    for _ in range(3):
        v.click(v.find(kind="widget", name="AutoHide288"))
        try:
            return v.find(kind="widget", name=control, timeout=3)
        except AssertionError:
            pass
    return v.find(kind="widget", name=control)


def menu_item(v, *path):
    """Clicks through the menu bar along the texts given (an item's text, or
    its text followed by its keys)."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        item = v.find(kind="action", where=lambda n: (n.text == text or n.text.startswith(text + " "))
                      and not n.has("D"))
        v.click(item)
