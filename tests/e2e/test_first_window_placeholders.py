"""A first start shows how to search: the empty search box reads "Text to
find", and the path bar, once emptied of the panel's folder, "Folder to
search", in the placeholder's grey (the widget map reads an edit's own text,
which stays empty)."""

from varkel_e2e import scenario


def inked_columns(shot, edit):
    """The columns of an edit's inside that hold anything but its ground:
    a cursor is a column or two, a word is dozens."""
    inside_y, inside_h = edit.y + 3, edit.h - 6
    ground = max(shot.colours(edit.x + 2, inside_y, edit.w - 4, inside_h).items(),
                 key=lambda item: item[1])[0]
    columns = 0
    for x in range(edit.x + 2, edit.x + edit.w - 2):
        if any(shot.pixel(x, y) != tuple(ground) for y in range(inside_y, inside_y + inside_h)):
            columns += 1
    return columns


@scenario
def main(v):
    v.start()
    def edit_of(combo_id):
        combo = v.find(kind="widget", cls="QComboBox", name=combo_id)
        return v.find(kind="widget", cls="QLineEdit", within=combo)

    search = edit_of("32775")
    assert search.text == "", search.text
    # The path bar shows the active panel's folder: emptied, it shows its hint.
    path = edit_of("32882")
    v.click(path)
    v.find(where=lambda n: n.cls == "QLineEdit" and n.has("F") and (n.x, n.y) == (path.x, path.y))
    v.key("ctrl+a", "BackSpace")
    v.find(where=lambda n: n.cls == "QLineEdit" and n.text == "" and (n.x, n.y) == (path.x, path.y))
    edits = {"32775": search, "32882": path}

    shot = v.picture(save_as="first-window-placeholders")
    for combo_id, edit in edits.items():
        assert inked_columns(shot, edit) > 30, "no hint in the empty box %s" % combo_id

