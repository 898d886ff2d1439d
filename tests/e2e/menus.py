"""Steps several scenarios take the same way: opening a window through the
menus."""


def open_files_explorer(v):
    """View > Files Explorer: a two-panel window over "/"; answers the
    left panel's ".." row, which a click makes the active panel."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", contains="Files Explorer"))
    return v.find(kind="row", contains="..")
