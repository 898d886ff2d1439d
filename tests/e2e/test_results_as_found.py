"""Results show as they are found, from the first search of a freshly
started window on. That first search, typed into the main window's search
box, opens the find pane beside the left panel, which stays drawn (its
header and rows); in a folder of 20,000 files holding
the word in 5 of them and in a last file that the search is held at (the
program's own opening of that file waits for a gate file), shows all 5 rows
while it runs, its "Search results" section open throughout, counts them in
the pane and in the main window's status bar ("Files found: 5") and moves
its progress bar, only forward; once the gate opens it ends with the 6
files grep -rl finds. A second search counts from nothing again and finds
7 files."""

import os
import subprocess
import time

from menus import show_find_pane
from varkel_e2e import make_tree, scenario

WORD = "quokka"
HITS = ["hit%d.txt" % i for i in range(5)]


def fixture(base):
    folder = os.path.join(base, "many")
    os.makedirs(os.path.join(folder, "below"))
    for name in HITS:
        with open(os.path.join(folder, name), "w") as f:
            f.write("a %s in %s\n" % (WORD, name))
    for i in range(20000):
        with open(os.path.join(folder, "f%05d.txt" % i), "w") as f:
            f.write("line %d\n" % i)
    with open(os.path.join(folder, "below", "last.txt"), "w") as f:
        f.write("and a %s at the end\n" % WORD)
    return folder


def found_count(v):
    return v.find(kind="widget", name="FoundCount").text


def status_text(v):
    return v.find(kind="widget", cls="QStatusBar").text


def searching(v):
    return v.find(kind="widget", cls="QPushButton", name="1006").text == "Stop"


@scenario
def main(v):
    small = make_tree(v.data("small"), {"s%d.txt" % i: "%s %d\n" % (WORD, i) for i in range(7)})
    folder = fixture(v.data())
    release = v.hold_opening("last.txt")

    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)

    # The window's first search, from the search box: the find pane comes
    # out with every row before the held file, counted, while the search
    # runs, its results section open throughout; the progress bar (shown
    # while it runs) moves meanwhile.
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
    v.key("Return")
    bar_values = []
    folded = []

    def watching(condition):
        def check():
            bar = v.query(kind="widget", name="1041")
            if bar and bar[0].text and (not bar_values or bar_values[-1] != bar[0].text):
                bar_values.append(bar[0].text)
            if searching(v) and not v.query(kind="widget", name="1040"):
                folded.append(time.monotonic())
            return condition()
        return check

    v.wait(watching(lambda: v.query(kind="widget", name="1040")), 60, "the results list")
    # The panel beside the pane is still drawn, clear of it: its header and
    # its rows.
    slide = v.find(kind="widget", name="AutoHideSlideOut")

    def panel_beside():
        panel = v.shown_panels()[0]
        header = v.query(kind="widget", cls="QHeaderView", within=panel)
        row = v.query(kind="row", within=panel, contains="f00003.txt")
        return header and row and header[0].x >= slide.x + slide.w and (header[0], row[0])

    header, row = v.wait(watching(panel_beside), 30, "the left panel's header and rows beside the pane")
    picture = v.picture(save_as="results-as-found-pane-open")
    assert not picture.is_blank(header.x, header.y, min(header.w, 200), header.h), "the header is blank"
    assert not picture.is_blank(row.x, row.y, min(row.w, 200), row.h), "the rows are blank"
    v.wait(watching(lambda: v.query(kind="row", within=v.find(kind="widget", name="1040"), contains="hit0.txt")),
           60, "the first row")
    v.wait(watching(lambda: found_count(v) == "Files found: 5"), 60, "the five rows to be counted")
    assert searching(v), "the search ended before the gate opened"
    results = v.find(kind="widget", name="1040")
    shown = sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")
    assert shown == HITS, shown
    assert not folded, "the results section folded while the search ran"
    assert set(bar_values) - {"0", "0%", ""}, "the progress bar did not move: %s" % bar_values
    # It only moves forward.
    numbers = [int("".join(c for c in t if c.isdigit()) or 0) for t in bar_values]
    assert numbers == sorted(numbers), "the progress bar went back: %s" % bar_values
    # The main window's status bar counts along with the pane.
    v.find(kind="widget", cls="QStatusBar", contains="Files found: 5", timeout=30)
    assert searching(v)
    v.picture(save_as="results-as-found-running")

    release()
    v.wait(lambda: not searching(v), 120, "the search to end")
    grep = subprocess.run(["grep", "-rl", WORD, folder], capture_output=True, text=True)
    expected = sorted(os.path.basename(p) for p in grep.stdout.split())
    v.find(kind="widget", name="FoundCount", text="Files found: %d" % len(expected), timeout=30)
    v.find(kind="widget", cls="QStatusBar", contains="Files found: %d" % len(expected), timeout=30)
    v.wait(lambda: sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..") == expected,
           15, "the list to hold what grep -rl finds: %s" % expected)

    # A second search: counted from nothing, in the pane and the status bar.
    if not v.query(kind="widget", name="1017"):
        show_find_pane(v, "1017")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), small)
    v.click(v.find(kind="widget", cls="QPushButton", name="1006"))
    v.find(kind="widget", name="FoundCount", text="Files found: 7", timeout=60)
    v.find(kind="widget", cls="QStatusBar", contains="Files found: 7", timeout=30)
