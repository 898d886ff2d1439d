"""Addresses typed with a password into the path bar, an FTP server's and
an SMB share's of the scenario's own on 127.0.0.1, list in the panels, and a
search of the share runs. No window title shows either password; once the
program has ended, no file under its settings folder, its home or the
temporary folder holds one, and the files it keeps for the user (settings,
log, bookmarks) are readable by their owner alone. The next start reopens
both folders and asks for the FTP password again."""

import os
import stat

from e2e_ftp import start_server
from e2e_smb import SmbServer
from menus import files_holding, row_names
from varkel_e2e import scenario

FTP_PASSWORD = "Ftp-pw-4kQz7"
SMB_PASSWORD = "Smb-pw-9wXr2"
WORD = "wombat"


def type_address(v, address):
    path = v.find(kind="widget", cls="QComboBox", name="32882")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=path), address)
    v.key("Return")


def check_files(v, served, smb):
    settings = v.settings()
    assert "smb://visitor@127.0.0.1:%d/" % smb.port in settings, "the share is not kept for the next start"
    assert "ftp://alice@127.0.0.1:" in settings, "the FTP folder is not kept for the next start"
    # Everything the program could have written: its folder (the settings
    # folder), its home and the temporary folder (the run's root); the
    # servers' own folders and the driver's widget map aside.
    skip = {served, os.path.join(v.root, "smb"), v.map_file}
    leaks = files_holding(v.root, (FTP_PASSWORD, SMB_PASSWORD), skip)
    assert not leaks, "files hold a password: %s" % leaks
    for name in ("Varkel.ini", "Varkel.log", "Varkel.key", "Bookmarks.ini"):
        path = v.path(name)
        if name in ("Varkel.ini", "Varkel.log"):
            assert os.path.exists(path), "%s was not written" % name
        if os.path.exists(path):
            mode = stat.S_IMODE(os.stat(path).st_mode)
            assert mode == 0o600, "%s has mode %o" % (name, mode)


@scenario
def main(v):
    served = os.path.join(v.root, "served")
    os.makedirs(os.path.join(served, "pub"))
    with open(os.path.join(served, "pub", "remote.txt"), "w") as f:
        f.write("on the server\n")
    ftp = start_server(served, FTP_PASSWORD)
    ftp_address = "ftp://alice:%s@127.0.0.1:%d/pub" % (FTP_PASSWORD, ftp.socket.getsockname()[1])
    smb = SmbServer(os.path.join(v.root, "smb"))
    with open(os.path.join(smb.folder, "shared %s.txt" % WORD), "w") as f:
        f.write("a %s here\n" % WORD)
    os.chmod(os.path.join(smb.folder, "shared %s.txt" % WORD), 0o644)
    smb.start()
    smb_address = smb.address().replace("smb://", "smb://visitor:%s@" % SMB_PASSWORD)
    try:
        v.start()
        v.open_file_manager()
        v.wait(lambda: len(v.shown_panels()) == 2, 30, "the two panels")
        v.click(v.find(kind="row", within=v.shown_panels()[0], timeout=30))
        type_address(v, ftp_address)
        v.wait(lambda: "remote.txt" in row_names(v, v.shown_panels()[0]), 30,
               "the left panel to list the FTP folder")
        v.click(v.find(kind="row", within=v.shown_panels()[1], timeout=30))
        type_address(v, smb_address)
        v.wait(lambda: "shared %s.txt" % WORD in row_names(v, v.shown_panels()[1]), 30,
               "the right panel to list the share")

        # A search of the share: the log names the scan.
        search = v.find(kind="widget", cls="QComboBox", name="32775")
        v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
        v.key("Return")
        v.wait_log("Scan: smb://visitor@127.0.0.1:%d/" % smb.port, 40)

        titles = [n.text for n in v.widgets() if n.kind == "window" or n.cls in ("QMdiSubWindow", "QTabBar")
                  or n.kind == "tab"]
        shown = [t for t in titles if FTP_PASSWORD in t or SMB_PASSWORD in t]
        assert not shown, "titles show a password: %r" % shown
        v.picture(save_as="no-password-at-rest")
        v.exit_by_menu()
        check_files(v, served, smb)

        # The next start reopens both folders: the guest share as it is,
        # the FTP folder once its password was given again.
        v.start()
        login = v.find(kind="window", name="CLoginDlg", timeout=30)
        assert login.text.startswith("Login - ftp://alice@127.0.0.1:"), login.text
        # Start-up may give the keyboard to the main window after the
        # dialog showed; a window manager would give it back on a click.
        v.focus_window("^Login - ")
        # A password field shows no text to wait for: it has the focus.
        field = v.find(kind="widget", name="1123", within=login)
        v.click(field)
        v.find(kind="widget", name="1123", within=login, where=lambda n: n.has("F"))
        v.type(FTP_PASSWORD)
        v.key("Return")
        v.absent(kind="window", name="CLoginDlg")
        v.wait(lambda: any("remote.txt" in row_names(v, p) for p in v.panels()), 30,
               "the FTP folder to list after the login")
        v.picture(save_as="no-password-at-rest-restart")
        v.exit_by_menu()
        check_files(v, served, smb)
    finally:
        smb.stop()
        ftp.close_all()

