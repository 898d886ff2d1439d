"""The path named on the command line opens, as "--help" says: a folder in a
whole two-panel window (both panels list it, the tab and the path bar name
it) in front of the last run's windows (a relative one taken from the
current folder), a file in the viewer, and a path that is not there says so
in a message box. With the program running, a second start naming a folder
hands it over and ends: the running program opens the folder in front, and
no second program runs."""

import os
import subprocess

from varkel_e2e import make_tree, scenario


def main_tabs(v):
    """The main window's tabs (not a panel's folder tabs)."""
    return [t for t in v.query(kind="tab")
            if not any(a.name == "CViewPicturesList" for a in t.ancestors())]


def front_window(v, title):
    """The two-panel window titled with the folder, once it is the active
    tab and its panel lists the folder."""
    v.wait(lambda: any(t.has("A") and t.text.rstrip("/") == title for t in main_tabs(v)), 20,
           "the tab of %s in front" % title)
    names = set(os.listdir(title))

    def listing_window():
        # Looked up afresh each time: a node is known by its place among its
        # siblings, and the windows change places as one comes to the front.
        for window in v.query(kind="widget", cls="QMdiSubWindow",
                              where=lambda n: n.text.rstrip("/") == title):
            if v.query(kind="widget", name="CViewPicturesList", within=window,
                       where=lambda p: any(r.text.split(" | ")[0] in names
                                           for r in v.query(kind="row", within=p))):
                return window
        return None

    return v.wait(listing_window, 20, "the window of %s listing it" % title)


@scenario
def main(v):
    docs = make_tree(v.data("docs"), {"alpha.txt": "one quokka\n", "beta.txt": "two\n"})
    v.start(docs)
    front_window(v, docs)
    assert not any("Untitled" in t.text for t in main_tabs(v)), [t.text for t in main_tabs(v)]
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    assert path.text.rstrip("/") == docs, "the path bar shows %r" % path.text
    # Both panels list the folder: the second one is no empty window.
    v.wait(lambda: len(v.shown_panels()) == 2 and all(v.panel_lists(p, docs) for p in v.shown_panels()),
           20, "both panels to list %s" % docs)
    v.picture(save_as="command-line-folder")

    # A second start while the program runs: the folder opens here, in
    # front, and the second start ends at once.
    other = make_tree(v.data("other"), {"delta.txt": "four\n"})
    second = subprocess.run([*v.launcher, v.program, other], cwd=v.program_dir, env=v.env(),
                            capture_output=True, timeout=120)
    assert second.returncode == 0, second.stdout + second.stderr
    front_window(v, other)
    v.wait(lambda: len(v.shown_panels()) == 2 and all(v.panel_lists(p, other) for p in v.shown_panels()),
           20, "both panels to list %s" % other)
    assert v.running(), "the first program ended"
    assert len(v.query(kind="window", name="CMainFrame")) == 1, "a second main window is shown"
    assert "Opened for a later start: " + other in v.log()

    # Again with a relative path: the last run's window comes back behind
    # the one named.
    here = make_tree(v.path("here"), {"gamma.txt": "three\n"})
    v.exit_by_menu()
    v.start("here")
    v.wait(lambda: any(t.text.rstrip("/") == docs for t in main_tabs(v)), 20,
           "the last run's window behind it")
    front_window(v, here)

    # A file opens in the viewer.
    v.exit_by_menu()
    v.start(os.path.join(docs, "alpha.txt"))
    v.wait(lambda: any(t.has("A") and "alpha.txt" in t.text for t in main_tabs(v)), 20,
           "the viewer's tab in front")
    v.find(kind="widget", contains="one quokka", timeout=20)

    # A path that is not there.
    v.exit_by_menu()
    gone = v.data("no-such-folder")
    v.start(gone, wait_window=False)
    box = v.message_box(contains="No such file or directory", timeout=60)
    v.find(kind="widget", within=box, contains=gone)
    v.picture(save_as="command-line-missing")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    v.find(kind="window", name="CMainFrame", timeout=60)
