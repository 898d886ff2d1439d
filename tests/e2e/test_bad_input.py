"""A search over a folder that holds an unreadable file, a name that is not
UTF-8, a FIFO, a link that leads round in a circle and a link to a parent
folder ends and lists the files grep -rli lists; the window keeps
answering; Look in naming a missing folder gives the message box with the
folder's name."""

import os
import subprocess

from varkel_e2e import Link, make_tree, scenario

WORD = "quokka"
TREE = {
    "plain.txt": "a %s here\n" % WORD,
    "closed.txt": "a %s behind a closed door\n" % WORD,
    b"bad-\xff\xfe-name.txt": ("%s in a file with a broken name\n" % WORD).encode(),
    "other.txt": "nothing\n",
    "loop": Link("loop"),
    "sub": {"deep.txt": "%s below\n" % WORD, "up": Link("..")},
}


def shown_names(v, results):
    return sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")


@scenario
def main(v):
    folder = make_tree(v.data("bad"), TREE)
    os.chmod(os.path.join(folder, "closed.txt"), 0)
    os.mkfifo(os.path.join(folder, "pipe"))
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(folder)
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), WORD)
    v.key("Return")
    results = v.find(kind="widget", name="1040")
    v.find(kind="row", within=results, contains="deep.txt", timeout=30)
    v.wait(lambda: v.find(kind="widget", cls="QPushButton", name="1006").text == "&Find All", 30,
           "the search to end")

    grep = subprocess.run(["grep", "-rli", "-D", "skip", WORD.encode(), folder.encode()],
                          capture_output=True)
    expected = sorted(os.path.basename(p).decode("utf-8", "replace") for p in grep.stdout.splitlines())
    shown = shown_names(v, results)
    # The broken name is shown with stand-ins for the bytes that are not
    # UTF-8; the others as they are.
    assert len(shown) == len(expected), "found %s, grep -rli finds %s" % (shown, expected)
    def whole(names):
        return [n for n in names if not n.startswith("bad-")]
    assert whole(shown) == whole(expected), "found %s, grep -rli finds %s" % (shown, expected)
    assert any(n.startswith("bad-") and n.endswith("-name.txt") for n in shown), shown
    v.picture(save_as="bad-input-results")

    # The window still answers: Look in takes a folder that is not there.
    missing = os.path.join(folder, "not-there")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), missing)
    v.key("Return")
    v.message_box(contains="Cannot find '%s" % missing)
    v.picture(save_as="bad-input-missing")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
