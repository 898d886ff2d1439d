"""The "..." beside the find pane's file types opens "Define file mask": its
two headings and the filter's items show; a named filter with a typed mask
comes back as ">name" in the types, and the dialog opens on it again."""

from menus import open_files_explorer
from varkel_e2e import scenario


def show_find_pane(v):
    """Clicks the find pane's tab at the window's edge until the pane is out
    (the first click after a start may only give the window the focus)."""
    for _ in range(3):
        v.click(v.find(kind="widget", name="AutoHide288"))
        try:
            return v.find(kind="widget", name="1013", timeout=3)
        except AssertionError:
            pass
    return v.find(kind="widget", name="1013")


def open_mask_dialog(v):
    """The pane is narrower than the find dialog, whose "..." lies past its
    edge: the user reaches it from the types with Tab."""
    types = v.find(kind="widget", name="1013")
    pane = v.find(kind="widget", name="AutoHideSlideOut")
    # The pane may have scrolled the dialog sideways: a point of the types
    # that shows.
    v.click((max(types.x, pane.x) + 20, types.y + types.h // 2))
    v.key("Tab")
    v.find(kind="widget", name="1021", where=lambda n: n.has("F"))
    v.key("space")
    return v.find(kind="window", text="Define file mask")


@scenario
def main(v):
    v.start()
    v.click(open_files_explorer(v))
    show_find_pane(v)
    dialog = open_mask_dialog(v)
    v.find(kind="row", text="File mask search (temporary settings) | ", within=dialog)
    v.find(kind="row", text="Filter for Search Result Files | ", within=dialog)
    v.find(kind="row", text="File Mask | *", within=dialog)
    v.find(kind="row", text="File Size Max | No limit", within=dialog)
    # No name yet: OK waits for one.
    ok = v.find(kind="widget", cls="QPushButton", name="1", within=dialog)
    assert ok.has("D"), "OK is usable without a name"

    v.click(v.find(kind="widget", cls="QLineEdit", within=v.find(kind="widget", name="1034")))
    v.type("Docs")
    v.find(kind="widget", cls="QPushButton", name="1", within=dialog, where=lambda n: not n.has("D"))
    mask = v.find(kind="row", text="File Mask | *", within=dialog)
    v.click(mask, offset=(mask.w * 3 // 4, mask.h // 2))
    v.key("ctrl+a")
    v.type("*.doc")
    v.key("Return")
    v.find(kind="row", text="File Mask | *.doc", within=dialog)

    picture = v.picture(save_as="mask-dialog")
    toolbar = v.find(kind="widget", name="1033", within=dialog)
    assert not picture.is_blank(toolbar.x, toolbar.y, toolbar.w, toolbar.h), "the toolbar is blank"
    grid = v.find(kind="widget", name="1001", within=dialog)
    assert not picture.is_blank(grid.x, grid.y, grid.w, grid.h // 3), "the grid is blank"

    v.click(v.find(kind="widget", cls="QPushButton", name="1", within=dialog))
    v.absent(kind="window", text="Define file mask")
    v.find(kind="widget", name="1013", text=">Docs")

    # The stored filter is what the dialog opens on next time.
    dialog = open_mask_dialog(v)
    v.find(kind="widget", name="1034", text="Docs", within=dialog)
    v.find(kind="row", text="File Mask | *.doc", within=dialog)
    v.click(v.find(kind="widget", cls="QPushButton", name="2", within=dialog))
    v.absent(kind="window", text="Define file mask")
    v.find(kind="widget", name="1013", text=">Docs")
