"""The main road: a folder typed into the path bar, a word typed into the
search box and Enter. The find pane opens over the panel with the word in
Find what and the panel's folder in Look in, shows its progress while the
search runs (the scenario holds the search on one file until it has seen
that), and lists the files grep -rli lists."""

import os
import subprocess

from varkel_e2e import make_tree, scenario

WORD = "quokka"
HELD = "zz-held.txt"


def fixture(base):
    tree = {
        "a.txt": "one %s here\n" % WORD,
        "b.txt": "nothing to see\n",
        "name with spaces.txt": "%s too\n" % WORD.upper(),
        "sub": {"c.txt": "Quokka, capitalised\n", "d.html": "<p>a %s</p>\n" % WORD},
    }
    bulk = {HELD: "held %s\n" % WORD}
    for i in range(300):
        bulk["f%04d.txt" % i] = ("line %d %s\n" % (i, WORD)) if i % 50 == 7 else ("line %d\n" % i)
    tree["bulk"] = bulk
    return make_tree(base, tree)


@scenario
def main(v):
    folder = fixture(v.data("docs"))
    release = v.hold_opening(HELD)
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)

    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
    v.key("Return")

    v.find(kind="widget", name="AutoHideSlideOut", timeout=10)
    v.find(kind="widget", cls="QComboBox", name="1015", text=WORD)
    look_in = v.find(kind="widget", cls="QComboBox", name="1017").text
    assert look_in.rstrip("/") == folder, "Look in is %r" % look_in

    # Progress while it runs: the Stop button or the progress bar.
    def running():
        button = v.query(kind="widget", cls="QPushButton", name="1006")
        return v.query(kind="widget", cls="QProgressBar", name="1041") or (button and button[0].text == "Stop")
    v.wait(running, 60, "progress while the search runs")
    release()

    def ended():
        button = v.query(kind="widget", cls="QPushButton", name="1006")
        results = v.query(kind="widget", name="1040")
        return button and button[0].text == "&Find All" and results and \
            len(v.query(kind="row", within=results[0])) > 1
    v.wait(ended, 60, "the search to end with its results")

    grep = subprocess.run(["grep", "-rli", WORD, folder], capture_output=True, text=True)
    expected = sorted(os.path.basename(p) for p in grep.stdout.splitlines())

    def shown():
        results = v.find(kind="widget", name="1040")
        return sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")
    # The list may take its last rows a moment after the button came back.
    v.wait(lambda: shown() == expected, 30, "the list to hold what grep -rli finds: %s" % expected)
    v.picture(save_as="search-bar-results")
