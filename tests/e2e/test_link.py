"""Enter on a symbolic link to a folder lists the folder it names (the
link's own path stays in the title), links show as "Link", a link that
leads round in a circle opens nothing, and Backspace goes back to the
folder holding the link."""

from varkel_e2e import Link, make_tree, scenario

TREE = {
    "real": {"inside.txt": "hello", "deeper": {}},
    "link": Link("real"),
    "loop": Link("loop"),
}


def background(picture, row):
    counts = picture.colours(row.x, row.y + 2, row.w, row.h - 4)
    return max(counts, key=counts.get)


def focused_row(v, panel):
    picture = v.picture()
    rows = v.query(kind="row", within=panel)
    colours = {n.text.split(" | ")[0]: background(picture, n) for n in rows}
    odd = [name for name, c in colours.items() if list(colours.values()).count(c) == 1]
    return odd[0] if len(odd) == 1 else None


@scenario
def main(v):
    folder = make_tree(v.data("links"), TREE)
    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    link = v.find(kind="row", contains="link |", within=panel)
    assert link.text.split(" | ")[2] == "Link", link.text

    # A link round in a circle: Enter opens nothing, the window stays.
    v.click(v.find(kind="row", contains="loop |", within=panel))
    v.key("Return")
    v.find(kind="row", contains="link |", within=panel)

    v.click(v.find(kind="row", contains="link |", within=panel))
    v.key("Return")
    v.find(kind="row", contains="inside.txt", within=panel, timeout=20)
    v.find(kind="row", contains="deeper", within=panel)
    v.find(kind="tab", contains="link")
    v.picture(save_as="link-inside")

    v.key("BackSpace")
    v.find(kind="row", contains="real |", within=panel, timeout=20)
    # The folder we came from (the link) has the focus: its row alone is
    # drawn in the focus colour.
    v.wait(lambda: focused_row(v, panel) == "link", 10, "the link's row to have the focus")

