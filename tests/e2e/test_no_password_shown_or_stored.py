"""Addresses with passwords typed by the user: into the path bar, one of an
FTP server of the scenario's own (logged into and listed, then a folder
opened in it) and one of a share with a domain and a '/' and an '@' in its
password; into the find pane's Look in, one that cannot be found. The path bar, the panel's
breadcrumb, the window's title, Look in and the error box show the
addresses without their passwords (nothing the window shows holds one),
the panel still lists the server, and
once the program has ended no file under its settings, data and temporary
folders holds either password."""

import os
import socket

from e2e_ftp import start_server
from menus import files_holding, row_names, show_find_pane, type_into_left_path_bar
from varkel_e2e import scenario

PASSWORD = "S3cret-pw"
# A '/' and an '@' in it: the first part of the address is no host.
OTHER = "Pa/ss@w0rd"


def shown_text(v):
    """Everything the widget map shows, one line per widget."""
    return "\n".join(n.text for n in v.widgets())


def assert_nothing_shown(v, what):
    text = shown_text(v)
    for secret in (PASSWORD, OTHER, "w0rd"):
        assert secret not in text, "%s shows the password %r" % (what, secret)


@scenario
def main(v):
    served = os.path.join(v.root, "served")
    os.makedirs(os.path.join(served, "pub", "inner"))
    with open(os.path.join(served, "pub", "top.txt"), "w") as f:
        f.write("top\n")
    with open(os.path.join(served, "pub", "inner", "deep.txt"), "w") as f:
        f.write("deep\n")
    server = start_server(served, PASSWORD)
    port = server.socket.getsockname()[1]
    typed = "ftp://alice:%s@127.0.0.1:%d/pub" % (PASSWORD, port)
    stripped = "ftp://alice@127.0.0.1:%d/pub" % port

    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    type_into_left_path_bar(v, typed)
    v.wait(lambda: {"top.txt", "inner"} <= set(row_names(v, v.shown_panels()[0])), 30,
           "the left panel to list the server's folder")
    panel = v.shown_panels()[0]
    v.find(kind="widget", cls="QComboBox", name="32882",
           where=lambda n: n.text.rstrip("/") == stripped)
    crumbs = v.find(kind="widget", name="VrkBreadCrumb", within=panel)
    assert crumbs.text.rstrip("/") == stripped, "the breadcrumb reads %r" % crumbs.text
    assert_nothing_shown(v, "the window listing the server")
    v.picture(save_as="no-password-ftp-listed")

    # Into a folder of the server: the panel goes on with the login it
    # keeps, and shows none of it.
    v.click(v.find(kind="row", within=panel, contains="inner"), double=True)
    v.wait(lambda: "deep.txt" in row_names(v, v.shown_panels()[0]), 30,
           "the panel to list the server's inner folder")
    v.find(kind="widget", cls="QComboBox", name="32882",
           where=lambda n: n.text.rstrip("/") == stripped + "/inner")
    v.find(kind="widget", name="VrkBreadCrumb", within=v.shown_panels()[0],
           where=lambda n: n.text.rstrip("/") == stripped + "/inner")
    assert_nothing_shown(v, "the window in the server's inner folder")

    # A domain's ';' and a password holding '/' and '@': the path bar and
    # the panel show the address whole, without its password.
    with socket.socket() as unused:
        unused.bind(("127.0.0.1", 0))
        closed = unused.getsockname()[1]
    smb = "smb://VARKEL;bob:%s@127.0.0.1:%d/share/" % (OTHER, closed)
    smb_stripped = "smb://VARKEL;bob@127.0.0.1:%d/share" % closed
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=path), smb)
    v.key("Return")
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.rstrip("/") == smb_stripped,
           timeout=30)
    v.find(kind="widget", cls="QComboBox", name="32882",
           where=lambda n: n.text.rstrip("/") == smb_stripped)
    v.find(kind="widget", name="VrkBreadCrumb", where=lambda n: n.text.rstrip("/") == smb_stripped)
    assert_nothing_shown(v, "the window on the share")
    v.picture(save_as="no-password-share")

    # Look in an address that is not there: the error names it without
    # its password, and Look in keeps it so.
    other = "ftp://carol:%s@127.0.0.1:%d/missing" % (OTHER, port)
    other_stripped = "ftp://carol@127.0.0.1:%d/missing" % port
    show_find_pane(v, "1017")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "deep")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), other)
    v.key("Return")
    box = v.message_box(contains="Cannot find '%s'" % other_stripped)
    look_in = v.find(kind="widget", cls="QComboBox", name="1017")
    assert look_in.text.rstrip("/") == other_stripped, "Look in shows %r" % look_in.text
    v.picture(save_as="no-password-cannot-find")
    assert_nothing_shown(v, "the error box")
    v.click(v.find(kind="widget", cls="QPushButton", within=box))
    v.absent(kind="window", cls="QMessageBox")
    assert_nothing_shown(v, "the find pane after the error")

    v.exit_by_menu()
    server.close_all()
    # The settings (the program's folder, HOME's configuration), the data
    # folders and TMPDIR all lie under the run's own folder.
    held = files_holding(v.root, [PASSWORD, OTHER])
    assert not held, "the password is in %s" % held
    # What was typed is stored, through the stripper.
    settings = v.settings()
    for address in (stripped, smb_stripped):
        assert "PROJ_HISTORY=" + address in settings, "%s is not in the path history" % address
