"""Steps several scenarios take the same way: opening a window through the
menus or its keys, and the checks they share."""

import os
import subprocess

from varkel_e2e import E2EFailure


def open_files_explorer(v):
    """View > Files Explorer: a two-panel window over "/"; answers the
    left panel's ".." row, which a click makes the active panel."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="View", within=bar))
    v.click(v.find(kind="action", contains="Files Explorer"))
    return v.find(kind="row", contains="..")


def open_file_in_hex(v, path):
    """Ctrl+O opens PATH in an editor window; F4 in it shows the hex editor.
    Answers the window's tab. The click that gives the window the keyboard
    may not have been taken yet when F4 comes (no window manager here):
    until the hex editor shows, the window is clicked and F4 pressed again."""
    v.key("ctrl+o")
    v.answer_file_dialog(path)
    window = v.find(kind="widget", cls="QMdiSubWindow", text=os.path.basename(path))
    for _ in range(3):
        if v.query(kind="widget", name="hexEditor"):
            break
        v.click(window)
        v.key("F4")
        try:
            v.find(kind="widget", name="hexEditor", timeout=10)
            break
        except AssertionError:
            pass
    return window


def show_find_pane(v, control):
    """Clicks the find pane's tab at the window's edge until the pane is out
    (the first click after a start may only give the window the focus).
    Each click has time to slide the pane out on a busy machine before the
    next one would fold it away again."""
    for _ in range(3):
        v.click(v.find(kind="widget", name="AutoHide288"))
        try:
            return v.find(kind="widget", name=control, timeout=10)
        except AssertionError:
            pass
    return v.find(kind="widget", name=control)


def choose_style_from_arrow(v, button, style, pane_control):
    """Clicks the arrow at the style button's right edge and chooses the
    style from its menu. The pane can fold away as the window settles (no
    window manager here): it is opened again (until pane_control shows) and
    the arrow clicked again."""
    for attempt in range(3):
        node = v.find(kind="widget", name=button)
        v.click(node, offset=(node.w - 5, node.h // 2))
        try:
            item = v.find(kind="action", text=style, timeout=5 if attempt < 2 else 15)
            break
        except AssertionError:
            if attempt == 2:
                raise
            v.key("Escape")
            show_find_pane(v, pane_control)
    v.click(item)


def choose_find_style(v, button):
    """Clicks the find pane's style button (33434 "Find In Files", 33435
    "Replace in Files") until it shows checked: a click in the slid-out
    pane may fold it before the click is taken, so the pane is brought out
    again and the button clicked again."""
    for _ in range(3):
        if not v.query(kind="widget", name=button):
            show_find_pane(v, button)
        v.click(v.find(kind="widget", name=button))
        try:
            return v.find(kind="widget", name=button, where=lambda n: n.has("C"), timeout=10)
        except AssertionError:
            pass
    return v.find(kind="widget", name=button, where=lambda n: n.has("C"))


def open_replace_in_files(v, folder):
    """A two-panel window on FOLDER with the find pane out in its "Replace
    in Files" style (the pane may fold away as the style's rows come in: it
    is brought out again)."""
    v.open_file_manager()
    v.go_to_folder(folder)
    # "Find what", there in every style: the pane may come back in the
    # style of the last run.
    show_find_pane(v, "1015")
    v.click(v.find(kind="widget", name="33435"))
    try:
        v.find(kind="widget", name="1027", timeout=5)
    except AssertionError:
        show_find_pane(v, "1027")


def menu_item(v, *path):
    """Clicks through the menu bar along the texts given (an item's text, or
    its text followed by its keys)."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text=path[0], within=bar))
    for text in path[1:]:
        item = v.find(kind="action", where=lambda n: (n.text == text or n.text.startswith(text + " "))
                      and not n.has("D"))
        v.click(item)


def make_size_folders(folder):
    """FOLDER with d1 (5,000 bytes below it, one folder deep) and d2 (77
    bytes): what F3's folder totals are checked on."""
    os.makedirs(os.path.join(folder, "d1", "deep"))
    os.makedirs(os.path.join(folder, "d2"))
    for rel, byte, count in (("d1/one.bin", b"1", 3000), ("d1/deep/two.bin", b"2", 2000),
                             ("d2/three.bin", b"3", 77)):
        with open(os.path.join(folder, rel), "wb") as f:
            f.write(byte * count)


def row_cells(v, panel, name):
    """The cells of the row of PANEL whose first cell is NAME; None when no
    row shows it."""
    for row in v.query(kind="row", within=panel):
        cells = row.text.split(" | ")
        if cells and cells[0] == name:
            return cells
    return None


def args_recorder(v, name):
    """A shell script under the home's "tools" folder that writes the
    arguments it is given, one a line, to $HOME/NAME.txt; answers its path."""
    tool = os.path.join(v.home, "tools", name + ".sh")
    os.makedirs(os.path.dirname(tool), exist_ok=True)
    with open(tool, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" > \"$HOME/%s.txt\"\n" % name)
    os.chmod(tool, 0o755)
    return tool


def row_names(v, panel):
    """The names of the rows a panel shows, in its order."""
    return [n.text.split(" | ")[0] for n in v.query(kind="row", within=panel)]


def copy_row(v, panel, name, key, address=None):
    """Clicks a row, presses F5 or F6 and answers the copy dialog: with the
    destination typed over when an address is given, else as it stands."""
    v.click(v.find(kind="row", within=panel, contains=name))
    v.key(key)
    dialog = v.find(kind="window", name="CFileCopyDlg", timeout=15)
    if address is not None:
        v.fill(v.find(kind="widget", cls="QLineEdit", within=dialog), address)
    v.key("Return")
    v.absent(kind="window", name="CFileCopyDlg")


def remote_beside_local(v, local, address, names, what):
    """Opens the two panels with the local folder on the right and the
    address typed into the left one's path box; waits until the left panel
    lists the names and answers it."""
    v.open_file_manager()
    v.wait(lambda: len(v.shown_panels()) == 2, 30, "the two panels")
    # The folder typed goes to the panel that has the keyboard; on a busy
    # machine it may be the other one still, and a copy would then go to
    # wherever the right panel stayed: the right panel must list the local
    # folder before anything is copied.
    for _ in range(3):
        if v.panel_lists(v.shown_panels()[1], local):
            break
        v.click(v.find(kind="row", within=v.shown_panels()[1], timeout=30))
        v.wait(lambda: v.query(within=v.shown_panels()[1], where=lambda n: n.has("F")), 30,
               "the right panel to take the focus")
        v.go_to_folder(local)
    assert v.panel_lists(v.shown_panels()[1], local), "the right panel does not list " + local
    type_into_left_path_bar(v, address)
    v.wait(lambda: set(names) <= set(row_names(v, v.shown_panels()[0])), 30, what)
    return v.shown_panels()[0]


class PaneFolded(Exception):
    """The slid-out find pane folded while a scenario worked in it."""


def _focus_in_pane(v):
    """The keys of the widgets the map shows focused; PaneFolded when the
    slid-out pane is gone."""
    widgets = v.widgets()
    if not any(n.name == "AutoHideSlideOut" for n in widgets):
        raise PaneFolded()
    return widgets, [n.key for n in widgets if n.has("F")]


def _tab_to(v, name):
    for _ in range(40):
        widgets, focused = _focus_in_pane(v)
        if any(n.name == name and n.has("F") for n in widgets):
            return
        v.key("Tab")
        # The map is rewritten a moment after the focus moves: a look at the
        # old one would press Tab again, past the field and, after the
        # pane's last one, out of the pane, which folds it. The wait is
        # bounded: a Tab may move the focus to nothing the map shows.
        try:
            v.wait(lambda: _focus_in_pane(v)[1] != focused, 5, "the focus to move")
        except E2EFailure:
            pass
    raise PaneFolded()


def search_in_pane(v, key, style, fields, button, hex_syntax=False):
    """Opens the find pane from a viewer with its key (Ctrl+F: Quick Find,
    Ctrl+H: Quick Replace), fills the fields (control id to text), with
    hex_syntax ticks "Use" and chooses "Hex sequence", and presses the
    button. A click in the slid-out pane may fold it on this server (no
    window manager gives the window the focus back), so the pane is driven
    from the keyboard, as a user may; when it folds all the same it is
    opened again and what is not done yet is done."""
    style_button = "33434" if key == "ctrl+f" else "33435"
    for _ in range(5):
        if not v.query(kind="widget", name="AutoHideSlideOut"):
            v.key(key)
        try:
            v.find(kind="widget", name=style_button, text=style)
            for name, text in fields.items():
                if v.find(kind="widget", cls="QComboBox", name=name).text != text:
                    _tab_to(v, name)
                    v.key("ctrl+a")
                    v.type(text)
            if hex_syntax and not v.find(kind="widget", name="1180").has("C"):
                _tab_to(v, "1180")
                v.key("space")
            if hex_syntax and "Hex sequence" not in v.find(kind="widget", name="1185").text:
                _tab_to(v, "1185")
                v.type("H")
            done = all(v.find(kind="widget", cls="QComboBox", name=name).text == text
                       for name, text in fields.items())
            if hex_syntax:
                done = done and v.find(kind="widget", name="1180").has("C") and \
                    "Hex sequence" in v.find(kind="widget", name="1185").text
            if not done:
                continue
            _tab_to(v, button)
            v.key("space")
            return
        except (PaneFolded, AssertionError):
            continue
    raise AssertionError("the find pane never stayed out long enough to search")


def files_holding(top, secrets, skip=()):
    """The files under top (but those under skip) that hold a secret, as
    UTF-8 or as the UTF-16 the settings and the log are written in."""
    needles = [s.encode(codec) for s in secrets for codec in ("utf-8", "utf-16-le")]
    found = []
    for folder, folders, files in os.walk(top):
        folders[:] = [f for f in folders if os.path.join(folder, f) not in skip]
        for name in files:
            path = os.path.join(folder, name)
            if path in skip or not os.path.isfile(path) or os.path.islink(path):
                continue
            with open(path, "rb") as f:
                data = f.read()
            if any(n in data for n in needles):
                found.append(path)
    return found


def add_external_command(v, command, arguments, folder, box):
    """Tools > Start External > Add item into externals: fills the dialog
    and ticks the check box of the way it runs ("1086" through the shell,
    "1094" in the console); answers the dialog, still open."""
    menu_item(v, "Tools", "Start External")
    v.click(v.find(kind="action", contains="Add item into externals"))
    dialog = v.find(kind="window", name="CAddExternalCmdDlg")
    v.fill(v.find(kind="widget", name="1083", within=dialog), command)
    v.fill(v.find(kind="widget", name="1084", within=dialog), arguments)
    v.fill(v.find(kind="widget", name="1085", within=dialog), folder)
    v.click(v.find(kind="widget", name=box, within=dialog))
    v.find(kind="widget", name=box, within=dialog, where=lambda n: n.has("C"))
    return dialog


def type_into_left_path_bar(v, text):
    """Gives the file manager's left panel the focus, types the text into
    the path bar over what it holds and presses Enter."""
    v.click(v.find(kind="row", within=v.shown_panels()[0], timeout=30))
    v.wait(lambda: v.query(within=v.shown_panels()[0], where=lambda n: n.has("F")), 30,
           "the left panel to take the focus")
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=path), text)
    v.key("Return")


def saved_lines(path):
    """The lines of a Save Paths As file (UTF-16, CRLF), without the last
    line's end."""
    converted = subprocess.run(["iconv", "-f", "UTF-16", "-t", "UTF-8", path], capture_output=True)
    assert converted.returncode == 0, "iconv refused the file: %r" % converted.stderr
    return converted.stdout.decode("utf-8").split("\r\n")[:-1]


def save_paths(v, out):
    """File > Results > Save Paths As... into OUT, waiting for the log to
    say it succeeded."""
    saves = v.log().count("Save paths -> success")
    menu_item(v, "File", "Results", "Save Paths As...")
    dialog = v.find(kind="window", name="VarkelSavePathsDialog")
    v.fill(v.find(kind="widget", name="fileNameEdit", within=dialog), out)
    v.key("Return")
    v.wait(lambda: v.log().count("Save paths -> success") > saves, 15, "the save to succeed")


def sed_copy(folder, copy, script):
    """A copy of FOLDER at COPY with every file run through `sed -i SCRIPT`:
    what a replace over the folder must leave."""
    import shutil
    shutil.copytree(folder, copy)
    for top, _, files in os.walk(copy):
        for name in files:
            subprocess.run(["sed", "-i", script, os.path.join(top, name)], check=True)
    return copy
