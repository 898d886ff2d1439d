"""A regular-expression search without an index finds a match that lies
across the edge of a read block. The file manager's folder holds a source
file a little over 8 MiB long (the search reads large files in blocks of
that size) whose only match of the expression begins in the first block and
ends in the second, a small file that matches and one that nearly does. In
the find pane the user types the expression, opens the folded options,
ticks "Use:", chooses "Regular expressions" and finds all: the list shows
the large file and the small matching one, as grep -rlE finds them, and not
the near miss."""

import os
import subprocess

from menus import PaneFolded, _tab_to, show_find_pane
from varkel_e2e import make_tree, scenario

EXPRESSION = r"kmalloc_[a-z]+\("
BLOCK = 8 << 20
# Lines that hold no match (and not even the expression's leading text).
FILLER = "static int alloc(struct page *k); /* tea */\n"


def fixture(base):
    text = FILLER * (BLOCK // len(FILLER) + 100)
    # "kmalloc_a" ends the first block, "rray(" begins the second.
    token = " kmalloc_array(n, size);"
    start = BLOCK - len(" kmalloc_a")
    text = text[:start] + token + text[start + len(token):]
    return make_tree(base, {
        "big.c": text,
        "small.c": "p = kmalloc_array(n, size);\n",
        "near.c": "p = kmalloc_array;\nq = kmalloc_(n);\nr = kmalloc array(n);\n",
    })


def set_up_expression(v):
    """With the find pane out: the expression in Find what, the options
    group opened, "Use:" ticked and "Regular expressions" chosen; then Find
    All. A click in the slid-out pane may fold it on this server (no window
    manager gives the window the focus back), so the pane is driven from
    the keyboard, as a user may, and opened again when it folds all the
    same."""
    for _ in range(5):
        try:
            if not v.query(kind="widget", name="AutoHideSlideOut"):
                show_find_pane(v, "1015")
            if v.find(kind="widget", cls="QComboBox", name="1015").text != EXPRESSION:
                _tab_to(v, "1015")
                v.key("ctrl+a")
                v.type(EXPRESSION)
            # The results group is open and the options folded: the caption
            # opens them (and folds the results until the search).
            if not v.query(kind="widget", name="1180"):
                _tab_to(v, "OptionsCaption")
                v.key("space")
                v.find(kind="widget", name="1180", timeout=5)
            if not v.find(kind="widget", name="1180").has("C"):
                _tab_to(v, "1180")
                v.key("space")
                v.find(kind="widget", name="1180", where=lambda n: n.has("C"), timeout=5)
            if v.find(kind="widget", name="1185").text != "Regular expressions":
                _tab_to(v, "1185")
                v.type("R")
                v.find(kind="widget", name="1185", text="Regular expressions", timeout=5)
            if v.find(kind="widget", cls="QComboBox", name="1015").text != EXPRESSION:
                continue
            v.picture(save_as="search-expression-across-blocks-options")
            _tab_to(v, "1006")
            v.key("space")
            # A search opens the results group: the key reached the button.
            v.find(kind="widget", name="1040", timeout=5)
            return
        except (PaneFolded, AssertionError):
            continue
    raise AssertionError("the find pane never stayed out long enough to search")


@scenario
def main(v):
    folder = fixture(v.data("src"))
    grep = subprocess.run(["grep", "-rlE", EXPRESSION, folder], capture_output=True, text=True)
    expected = sorted(os.path.basename(p) for p in grep.stdout.splitlines())
    assert expected == ["big.c", "small.c"], "grep -rlE finds %s" % expected

    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    show_find_pane(v, "1015")
    look_in = v.find(kind="widget", cls="QComboBox", name="1017").text
    assert look_in.rstrip("/") == folder, "Look in is %r" % look_in
    set_up_expression(v)

    # The count is written once the search has ended; a pane that folded
    # meanwhile is brought out again to read it.
    for attempt in range(3):
        try:
            v.find(kind="widget", name="FoundCount", contains="Files found:", timeout=30)
            break
        except AssertionError:
            if attempt == 2 or v.query(kind="widget", name="AutoHideSlideOut"):
                raise
            show_find_pane(v, "1006")
    results = v.find(kind="widget", name="1040")

    def shown():
        return sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")
    try:
        v.wait(lambda: shown() == expected, 15, "the list to hold what grep -rlE finds: %s" % expected)
    finally:
        v.picture(save_as="search-expression-across-blocks")
    v.find(kind="widget", name="FoundCount", text="Files found: %d" % len(expected))
