"""The find pane's toolbar switches to "Quick Find" from the find button's
arrow: the direction rows and "Bookmark All" show, the types, sub-folders and
results go, and the style is there again after a restart. The hot-path button's arrow
lists the ten hot paths with their Ctrl+Alt keys."""

from menus import choose_style_from_arrow, show_find_pane
from varkel_e2e import scenario


@scenario
def main(v):
    v.start()
    show_find_pane(v, "1013")
    find = v.find(kind="widget", name="33434")
    assert "Find In Files" in find.text, find.text
    # Both style buttons show; none is folded away into an overflow menu.
    v.find(kind="widget", name="33435", text="Replace in Files")
    assert not v.query(kind="widget", name="1027"), "the replace row shows in Find In Files"
    assert not v.query(kind="widget", name="1182"), "the direction rows show in Find In Files"

    # The arrow at the find button's right edge opens the find family's menu.
    choose_style_from_arrow(v, "33434", "Quick Find", "1013")
    # The pane may fold away, a moment after the menu closed, when the
    # window takes the focus back (see README: no window manager here).
    try:
        v.absent(kind="widget", name="AutoHideSlideOut", timeout=3)
        show_find_pane(v, "1182")
    except AssertionError:
        pass
    v.find(kind="widget", name="33434", text="Quick Find")
    up = v.find(kind="widget", name="1182")
    v.find(kind="widget", name="8", text="&Bookmark All")
    v.absent(kind="widget", name="1013")
    v.absent(kind="widget", name="1181")
    v.absent(kind="widget", name="1040")
    picture = v.picture(save_as="find-pane-quick-find")
    pane = v.find(kind="widget", name="AutoHideSlideOut")
    assert not picture.is_blank(max(up.x, pane.x), up.y, 60, up.h), "'Search up' is not drawn"

    # The hot paths: ten items, the empty ones marked, each with its key.
    hot = v.find(kind="widget", name="SplitButton33313")
    v.click(hot, offset=(hot.w - 4, hot.h // 2))

    def hot_items():
        items = [n for n in v.query(kind="action") if "Ctrl+Alt+" in n.text]
        return items if len(items) == 10 else None

    items = v.wait(hot_items, 15, "ten hot paths")
    assert all("<empty>" in n.text for n in items), [n.text for n in items]
    v.picture(save_as="hot-paths-popup-e2e")
    v.key("Escape")

    # The style is kept across a restart.
    v.key("alt+F4")
    v.wait_exit(30)
    assert "FIND_FILE_DLG_STYLE" in v.settings(), "the style was not saved"
    v.start()
    show_find_pane(v, "1182")
    v.find(kind="widget", name="33434", text="Quick Find")
    v.absent(kind="widget", name="1013")
