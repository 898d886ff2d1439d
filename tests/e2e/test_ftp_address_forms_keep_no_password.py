"""An FTP address typed the way a hurried user does, with three slashes
after the scheme and a password: the program logs in and lists the
server, a folder of it opens, and nothing the window shows holds the
password. Once the program has ended no file under its settings, data and
temporary folders holds it, and the program started again over the same
settings does not log in with it."""

import os

from e2e_ftp import start_server
from menus import files_holding, row_names, type_into_left_path_bar
from varkel_e2e import scenario

PASSWORD = "Thr3e-Sl@sh"


def assert_nothing_shown(v, what):
    text = "\n".join(n.text for n in v.widgets())
    assert PASSWORD not in text, "%s shows the password" % what


@scenario
def main(v):
    served = os.path.join(v.root, "served")
    os.makedirs(os.path.join(served, "inner"))
    with open(os.path.join(served, "top.txt"), "w") as f:
        f.write("top\n")
    with open(os.path.join(served, "inner", "deep.txt"), "w") as f:
        f.write("deep\n")
    logins = []
    server = start_server(served, PASSWORD, logins)
    port = server.socket.getsockname()[1]
    typed = "ftp:///alice:%s@127.0.0.1:%d/" % (PASSWORD, port)

    v.start()
    v.open_file_manager()
    type_into_left_path_bar(v, typed)
    v.wait(lambda: {"top.txt", "inner"} <= set(row_names(v, v.shown_panels()[0])), 30,
           "the panel to list the server")
    assert ("alice", PASSWORD, True) in logins, logins
    v.find(kind="widget", cls="QComboBox", name="32882",
           where=lambda n: "alice@127.0.0.1:%d" % port in n.text)
    assert_nothing_shown(v, "the window listing the server")

    v.click(v.find(kind="row", within=v.shown_panels()[0], contains="inner"), double=True)
    v.wait(lambda: "deep.txt" in row_names(v, v.shown_panels()[0]), 30,
           "the panel to list the server's inner folder")
    assert_nothing_shown(v, "the window in the server's inner folder")
    v.picture(save_as="ftp-three-slashes-listed")

    v.exit_by_menu()
    held = files_holding(v.root, [PASSWORD], skip=(served,))
    assert not held, "the password is in %s" % held
    assert "alice@127.0.0.1:%d" % port in v.settings(), "the address is not remembered"

    # Started again, the program opens the remembered folder without the
    # password: the server sees no login with it.
    before = len(logins)
    v.start()
    v.wait(lambda: len(logins) > before or v.query(kind="window", name="CLoginDlg")
           or v.query(kind="window", cls="QMessageBox"), 60,
           "the program to open the remembered server folder")
    assert all(given != PASSWORD for _, given, _ in logins[before:]), logins[before:]
    assert_nothing_shown(v, "the window started again")
    v.picture(save_as="ftp-three-slashes-restarted")
    server.close_all()
