"""Find Next, Replace and Skip File in the find pane's "Replace in Files"
style: Find Next walks the folder as the file search does and opens the
first file holding a match in an editor with the match selected, and
again selects the file's next match; Replace replaces it and selects the next one, moving on to the next file when the
file has no more; Skip File leaves the rest of a file. With "Save each file
when moving on" ticked each file is saved as the steps leave it (its line
ends kept); unticked, the edits stay in the editors and the files on disk
are as they were. A read-only file is never opened and is named at the
end, where a message says that no match is left."""

import os

from menus import open_replace_in_files, show_find_pane
from varkel_e2e import scenario

FIRST = {
    "a.txt": b"alpha quokka, then quokka\n",
    "b.txt": b"bravo holds nothing\n",
    "c.txt": b"charlie quokka\r\nend\r\n",
    "d.txt": b"delta quokka\n",
    "ro.txt": b"read-only quokka\n",
}
SECOND = {
    "e.txt": b"echo quokka QUOKKA\n",
    "f.txt": b"foxtrot quokka\n",
}
# The word each file's text starts with: it names the file's editor.
MARK = {name: data.split(b" ")[0].decode() for name, data in list(FIRST.items()) + list(SECOND.items())}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write_files(folder, files):
    os.makedirs(folder)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def pane_widget(v, name):
    """The pane's control, sliding the pane out again when the editor took
    the focus and it folded."""
    found = v.query(kind="widget", name=name)
    return found[0] if found else show_find_pane(v, name)


def shown(v):
    """("end", box) once the end message shows; else (file, its text, the
    text selected) of the active editor once a "quokka" (in any case) is
    selected in it; else None."""
    nodes = v.widgets()
    for n in nodes:
        if n.kind == "window" and n.name == "ReplaceStepEnd":
            return ("end", n)
    tabs = [n.text.split(" ")[0] for n in nodes if n.kind == "tab" and n.has("A")]
    tabs = [t for t in tabs if t in MARK]
    if not tabs:
        return None
    for n in nodes:
        if n.kind == "selection" and n.text.lower() == "quokka" and n.parent is not None and \
                n.parent.name == "textView" and n.parent.text.startswith(MARK[tabs[0]]):
            return (tabs[0], n.parent.text, n.text)
    return None


def press(v, name, before):
    """Presses the pane's button and waits for what it shows next."""
    v.click(pane_widget(v, name))
    return v.wait(lambda: (lambda now: now if now and now != before else None)(shown(v)), 60,
                  "the next match or the end after pressing %s" % name)


def step_through(v, first, policy, moved=None):
    """From the first match shown, presses the buttons the policy gives for
    each file (Replace "5" or Skip File "8" by default, a list to press in
    turn) until the end; moved(file) is called as the steps leave a file.
    The files in the order shown, and the end box."""
    order = [first[0]]
    now = first
    while now[0] != "end":
        button = policy[now[0]]
        if isinstance(button, list):
            button = button.pop(0) if len(button) > 1 else button[0]
        now = press(v, button, now)
        if now[0] != order[-1]:
            if moved:
                moved(order[-1])
            if now[0] == "end":
                break
            assert now[0] not in order, "%s shown twice: %r" % (now[0], order)
            order.append(now[0])
    return order, now[1]


def close_box(v, box):
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="OK"))
    v.absent(kind="window", name="ReplaceStepEnd")


@scenario
def main(v):
    folder = v.data("docs")
    second = v.data("more")
    write_files(folder, FIRST)
    os.chmod(os.path.join(folder, "ro.txt"), 0o444)
    write_files(second, SECOND)

    v.start()
    v.resize(1300, 950)
    open_replace_in_files(v, folder)
    save_box = v.find(kind="widget", cls="QCheckBox", name="SaveOnMove", text="Save each file when moving on")
    assert save_box.has("C"), "the box is not ticked at first"
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")
    look_in = v.find(kind="widget", cls="QComboBox", name="1017")
    assert look_in.text.rstrip("/") == folder, look_in.text

    # Find Next: the walk runs, then the first file with a match is shown
    # with the match selected.
    v.click(v.find(kind="widget", cls="QPushButton", name="1006", text="&Find Next"))
    first = v.wait(lambda: shown(v), 60, "the first match selected in an editor")
    v.picture(save_as="replace-step-first")
    assert first[0] in ("a.txt", "c.txt", "d.txt"), first

    # a.txt and c.txt are replaced match by match, d.txt is skipped; each
    # file is saved as the steps leave it.
    policy = {"a.txt": "5", "c.txt": "5", "d.txt": "8"}
    after = {"a.txt": b"alpha wombat, then wombat\n", "c.txt": b"charlie wombat\r\nend\r\n",
             "d.txt": FIRST["d.txt"]}

    def saved(name):
        assert read(os.path.join(folder, name)) == after[name], (name, read(os.path.join(folder, name)))

    order, box = step_through(v, first, policy, saved)
    assert sorted(order) == ["a.txt", "c.txt", "d.txt"], order
    v.picture(save_as="replace-step-end")
    said = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert "No more matches" in said, said
    assert "3 matches replaced; 2 files saved" in said, said
    assert "ro.txt: a read-only file" in said, said
    close_box(v, box)
    assert read(os.path.join(folder, "a.txt")) == b"alpha wombat, then wombat\n"
    assert read(os.path.join(folder, "c.txt")) == b"charlie wombat\r\nend\r\n", "the line ends were not kept"
    for name in ("b.txt", "d.txt", "ro.txt"):
        assert read(os.path.join(folder, name)) == FIRST[name], name
    assert sorted(os.listdir(folder)) == sorted(FIRST), os.listdir(folder)

    # Unticked: the edits stay in the editors, the files as they were.
    v.click(pane_widget(v, "SaveOnMove"))
    v.find(kind="widget", cls="QCheckBox", name="SaveOnMove", where=lambda n: not n.has("C"))
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), second)
    v.click(v.find(kind="widget", cls="QPushButton", name="1006", text="&Find Next"))
    first = v.wait(lambda: (lambda now: now if now and now[0] in SECOND else None)(shown(v)), 60,
                   "the first match of the second folder selected")
    # In e.txt Find Next selects its second match ("QUOKKA"), which Replace
    # replaces.
    policy = {"e.txt": ["1006", "5"], "f.txt": "5"}
    if first[0] == "e.txt":
        assert first[2] == "quokka", first
    order, box = step_through(v, first, policy)
    assert sorted(order) == ["e.txt", "f.txt"], order
    said = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert "2 matches replaced; 0 files saved" in said, said
    assert "2 files not saved" in said, said
    close_box(v, box)
    for name, data in SECOND.items():
        assert read(os.path.join(second, name)) == data, name
    v.find(kind="widget", name="textView", contains="echo quokka wombat")
    v.find(kind="widget", name="textView", contains="foxtrot wombat")
