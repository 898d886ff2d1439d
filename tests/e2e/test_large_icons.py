"""Alt+1 shows a panel as large icons: each item's icon is drawn large and
its size is written under its own icon, above its name; nothing of an item
is drawn in the top band of its cell, right under the name of the item
above."""

from varkel_e2e import make_tree, scenario

FILES = {"alpha.txt": "a" * 3000, "beta.txt": "b" * 10, "gamma.txt": "c" * 700}


def dark(colour):
    return sum(colour) < 250


def not_white(colour):
    return sum(colour) < 720


@scenario
def main(v):
    folder = make_tree(v.data("icons"), FILES)
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", contains="beta.txt", within=panel))
    v.key("alt+1")

    def cells():
        rows = [(n, c) for n, c in v.rows(panel) if c[0].endswith(".txt")]
        # In the icon flow a cell is taller than it is wide.
        return rows if len(rows) == 3 and all(n.h > n.w // 2 and n.h > 60 for n, _ in rows) else None

    rows = v.wait(cells, 10, "three items laid out as icons")
    picture = v.picture(save_as="large-icons")
    for node, texts in rows:
        x, y, w, h = node.x, node.y, node.w, node.h
        top = max(6, h // 8)
        assert picture.share_of(x + 3, y + 3, w - 6, top, dark) == 0, \
            "%s: something is written at the top of its cell" % texts[0]
        # The lower part holds two lines: the size, then the name.
        lines = [yy for yy in range(y + h // 2, y + h - 2)
                 if picture.share_of(x + 3, yy, w - 6, 1, dark) > 0]
        assert lines, "%s: no text under the icon" % texts[0]
        runs = 1 + sum(1 for a, b in zip(lines, lines[1:]) if b - a > 1)
        assert runs >= 2, "%s: the size and the name are not both under the icon" % texts[0]
        # The icon: a drawing wider than 60 pixels in the upper part.
        columns = [xx for xx in range(x + 2, x + w - 2)
                   if picture.share_of(xx, y + top, 1, h // 2 - top, not_white) > 0]
        assert columns and columns[-1] - columns[0] >= 60, \
            "%s: the icon is drawn small (%s)" % (texts[0], columns[-1] - columns[0] if columns else 0)
