"""What is typed into "Look in" stays there: Esc, "Find options", a switch
to the Find style and back, the pane closed and opened again and OK on a
Replace All's summary leave it as typed, and the panel's folder never comes
back over it. Replace All then rewrites the typed folder alone: `diff -r`
against copies shows the panel's folder untouched and the typed folder as
sed makes it. A Replace All over "/" or over a folder above the home asks
first, naming the folder and the file types; No leaves every file as it
was."""

import os
import shutil
import subprocess

from menus import open_replace_in_files, sed_copy, show_find_pane
from varkel_e2e import E2EFailure, make_tree, scenario

TREE = {
    "a.txt": "one quokka\n",
    "sub": {"b.txt": "quokka and quokka\n", "c.log": "no match here\n"},
}


def look_in(v):
    return v.find(kind="widget", cls="QComboBox", name="1017").text.rstrip("/")


def pane_out(v, control="1017"):
    """The pane, slid out again when it folded."""
    if v.query(kind="widget", name=control):
        return
    show_find_pane(v, control)


def diff(a, b):
    return subprocess.run(["diff", "-r", a, b], capture_output=True, text=True)


def close_box(v, box):
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="OK"))
    v.absent(kind="window", cls="QMessageBox")


def answer_no(v, box):
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="No"))
    v.absent(kind="window", cls="QMessageBox")


@scenario
def main(v):
    # In the home folder: a Replace All anywhere else asks first.
    panel = make_tree(os.path.join(v.home, "panel-folder"), TREE)
    typed = make_tree(os.path.join(v.home, "typed-folder"), TREE)
    panel_copy = v.data("panel-copy")
    shutil.copytree(panel, panel_copy)
    expected = sed_copy(typed, v.data("typed-expected"), "s/quokka/wombat/g")

    v.start()
    v.resize(1300, 950)
    open_replace_in_files(v, panel)
    assert look_in(v) == panel, look_in(v)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), typed)
    v.wait(lambda: look_in(v) == typed, 10, "Look in to show the typed folder")

    # Esc in the field, and again outside it.
    v.key("Escape")
    assert look_in(v) == typed, "after Esc: %r" % look_in(v)
    # "Find options" folded and unfolded.
    for _ in range(2):
        pane_out(v, "OptionsCaption")
        v.click(v.find(kind="widget", name="OptionsCaption"))
        pane_out(v)
        assert look_in(v) == typed, "after Find options: %r" % look_in(v)
    # The Find style and back to Replace in Files.
    for style, control in (("33434", "1017"), ("33435", "1027")):
        pane_out(v, style)
        v.click(v.find(kind="widget", name=style))
        pane_out(v, control)
        assert look_in(v) == typed, "after the style %s: %r" % (style, look_in(v))
    # The pane closed and opened again.
    pane_out(v, "AutoHide288")
    if v.query(kind="widget", name="AutoHideSlideOut"):
        v.click(v.find(kind="widget", name="AutoHide288"))
        try:
            v.absent(kind="widget", name="AutoHideSlideOut", timeout=5)
        except E2EFailure:
            pass
    show_find_pane(v, "1017")
    assert look_in(v) == typed, "after the pane opened again: %r" % look_in(v)

    # Replace All: the typed folder only.
    v.click(v.find(kind="widget", cls="QPushButton", name="7"))
    box = v.message_box(contains="matches replaced in 2 files", timeout=60)
    close_box(v, box)
    pane_out(v)
    assert look_in(v) == typed, "after OK on the summary: %r" % look_in(v)
    untouched = diff(panel, panel_copy)
    assert untouched.returncode == 0, "the panel's folder changed:\n" + untouched.stdout
    replaced = diff(typed, expected)
    assert replaced.returncode == 0, "the typed folder is not what sed makes:\n" + replaced.stdout

    # "/" and the folder above the home: asked first, and No changes nothing.
    v.fill(v.find(kind="widget", cls="QComboBox", name="1013"), "*.txt")
    for wide in ("/", os.path.dirname(v.home)):
        pane_out(v)
        v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), wide)
        # The field completes folder names inline: the completed part goes.
        v.key("Delete")
        v.wait(lambda: look_in(v) == wide.rstrip("/"), 10, "Look in to show %s" % wide)
        pane_out(v, "7")
        v.click(v.find(kind="widget", cls="QPushButton", name="7"))
        box = v.message_box(contains="Replace All will rewrite", timeout=30)
        text = " ".join(n.text for n in v.query(kind="widget", within=box))
        assert '"%s"' % wide in text, text
        assert "*.txt" in text, text
        v.picture(save_as="look-in-wide-replace-asked")
        answer_no(v, box)
        # No search ran: nothing was found, nothing replaced.
        assert not v.query(kind="window", name="ReplaceProgress")
    assert diff(panel, panel_copy).returncode == 0
    assert diff(typed, expected).returncode == 0
