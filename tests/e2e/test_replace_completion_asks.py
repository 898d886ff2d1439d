"""Completion never picks the folder a Replace All rewrites. In "Replace in
Files", with Look in cleared, "/" typed shows a folder completed inline; a
click on Replace All leaves the field with what was typed and asks first,
naming "/" and the file types. A folder outside the home typed whole asks
too, naming it: No leaves its files as they were, Yes rewrites them as sed
does. The counts then name what they count ("Files changed", in the pane
and in the status bar, not the files looked at), and the log names the
folder the job walked."""

import os
import shutil
import subprocess

from menus import choose_find_style, open_replace_in_files, sed_copy, show_find_pane
from varkel_e2e import make_tree, scenario

TREE = {"a.txt": "one quokka\n", "sub": {"b.txt": "quokka and quokka\n", "c.txt": "nothing\n"}}


def look_in(v):
    return v.find(kind="widget", cls="QComboBox", name="1017").text


def pane_out(v, control):
    if not v.query(kind="widget", name=control):
        show_find_pane(v, control)


def diff(a, b):
    return subprocess.run(["diff", "-r", a, b], capture_output=True, text=True)


def click_in(v, box, label):
    """Answers the box; waits until no box asks its question any more (the
    next one, such as a Yes's summary, may already be up)."""
    question = " ".join(n.text for n in v.query(kind="widget", within=box) if n.cls == "QLabel" and n.text)
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains=label))
    v.wait(lambda: not any(" ".join(n.text for n in v.query(kind="widget", within=b)
                                    if n.cls == "QLabel" and n.text) == question
                           for b in v.query(kind="window", cls="QMessageBox")),
           60, "the box to be answered")


def replace_all(v):
    pane_out(v, "7")
    v.click(v.find(kind="widget", cls="QPushButton", name="7"))


def asked(v, folder):
    box = v.message_box(contains="Replace All will rewrite", timeout=60)
    text = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert '"%s"' % folder in text, text
    assert "*.txt" in text, text
    return box


@scenario
def main(v):
    home_docs = make_tree(os.path.join(v.home, "docs"), TREE)
    outside = make_tree(v.data("outside"), TREE)
    pristine = v.data("pristine")
    shutil.copytree(outside, pristine)
    expected = sed_copy(outside, v.data("expected"), "s/quokka/wombat/g")

    v.start()
    v.resize(1300, 950)
    open_replace_in_files(v, home_docs)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1013"), "*.txt")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")

    # Look in cleared, "/" typed: the field completes a folder inline.
    field = v.find(kind="widget", cls="QComboBox", name="1017")
    completed = None
    for _ in range(3):
        v.click(field)
        v.find(timeout=10, where=lambda n: n.key == field.key and n.has("F"))
        v.key("ctrl+a", "BackSpace")
        v.type("/")
        try:
            completed = v.wait(lambda: len(look_in(v)) > 1 and look_in(v).startswith("/") and look_in(v),
                               10, "a folder completed after /")
            break
        except AssertionError:
            pass
    assert completed, "no folder was completed after /"
    v.picture(save_as="replace-completion-shown")
    # Replace All runs on what was typed: "/", and that asks.
    replace_all(v)
    box = asked(v, "/")
    assert look_in(v) == "/", "the field shows %r, not what was typed" % look_in(v)
    assert '"%s"' % completed.rstrip("/") not in " ".join(n.text for n in v.query(kind="widget", within=box))
    click_in(v, box, "No")
    assert not v.query(kind="window", name="ReplaceProgress")

    # A folder outside the home asks too; No changes nothing.
    pane_out(v, "1017")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), outside)
    replace_all(v)
    box = asked(v, outside)
    v.picture(save_as="replace-outside-home-asked")
    click_in(v, box, "No")
    assert diff(outside, pristine).returncode == 0, "a No changed files"
    assert look_in(v).rstrip("/") == outside, look_in(v)

    # Yes: rewritten as sed rewrites them, and the counts say what changed.
    replace_all(v)
    click_in(v, asked(v, outside), "Yes")
    box = v.message_box(contains="matches replaced in 2 files", timeout=60)
    click_in(v, box, "OK")
    replaced = diff(outside, expected)
    assert replaced.returncode == 0, "not what sed makes:\n" + replaced.stdout
    status = v.find(kind="widget", cls="QStatusBar", contains="Files changed: 2", timeout=30)
    assert "Files found" not in status.text, status.text
    # The changed files' list (shown in "Find In Files") counts them so too.
    choose_find_style(v, "33434")
    pane_out(v, "ResultsCaption")
    if not v.query(kind="widget", name="FoundCount"):
        v.click(v.find(kind="widget", name="ResultsCaption"))
    v.find(kind="widget", name="FoundCount", text="Files changed: 2", timeout=30)
    v.wait(lambda: "Scan: " + outside in v.log(), 30, "the log to name the folder walked")
