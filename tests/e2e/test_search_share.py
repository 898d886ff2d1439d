"""A share of an smbd of the scenario's own on 127.0.0.1 typed into the path
bar lists in the panel, and a word typed into the search box finds the
share's files that hold it; the server's address typed into the path bar
lists its shares, and the same search scans them all and finds the word in
each."""

import os

from e2e_smb import SmbServer
from varkel_e2e import scenario

WORD = "wombat"


def write(folder, name, text):
    path = os.path.join(folder, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o644)


def found(v):
    results = v.query(kind="widget", name="1040")
    if not results:
        return []
    return sorted(cells[0] for _, cells in v.rows(results[0]) if cells[0] != "..")


def find_all_ended(v):
    button = v.query(kind="widget", cls="QPushButton", name="1006")
    return button and button[0].text == "&Find All" and len(found(v)) > 0


@scenario
def main(v):
    server = SmbServer(os.path.join(v.root, "smb"), others=["other"])
    write(server.folder, "a wombat.txt", "one %s here\n" % WORD)
    write(server.folder, "b.txt", "nothing\n")
    write(server.folder, "sub/c é.txt", "%s again\n" % WORD)
    write(server.other_folder("other"), "d.txt", "the other %s\n" % WORD)
    for folder in (os.path.join(server.folder, "sub"),):
        os.chmod(folder, 0o755)
    server.start()
    try:
        v.start()
        v.resize(1300, 950)
        v.open_file_manager()
        share = server.address()
        path = v.find(kind="widget", cls="QComboBox", name="32882")
        v.fill(v.find(kind="widget", cls="QLineEdit", within=path), share)
        v.key("Return")
        panel = v.find(kind="widget", cls="QMdiSubWindow", timeout=30,
                       where=lambda n: n.text.rstrip("/") == share.rstrip("/"))
        v.find(kind="row", contains="a wombat.txt", timeout=30)
        v.find(kind="row", contains="sub", timeout=30)

        search = v.find(kind="widget", cls="QComboBox", name="32775")
        v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
        v.key("Return")
        v.find(kind="widget", name="AutoHideSlideOut", timeout=10)
        v.wait(lambda: find_all_ended(v), 40, "the search of the share to end")
        v.wait(lambda: found(v) == ["a wombat.txt", "c é.txt"], 15,
               "the share's files with the word (shown: %s)" % found(v))

        address = server.server_address()
        v.fill(v.find(kind="widget", cls="QLineEdit", within=path), address)
        v.key("Return")
        v.find(kind="widget", cls="QMdiSubWindow", timeout=30,
               where=lambda n: n.text.rstrip("/") == address)
        v.find(kind="row", contains="other", timeout=30)
        v.find(kind="row", contains="pub", timeout=30)

        v.fill(v.find(kind="widget", cls="QLineEdit", within=search), WORD)
        v.key("Return")
        v.wait(lambda: "d.txt" in found(v), 40, "the scan of the server to reach the other share")
        v.wait(lambda: find_all_ended(v), 40, "the scan of the server to end")
        assert found(v) == ["a wombat.txt", "c é.txt", "d.txt"], "found %s" % found(v)
        v.picture(save_as="search-share-server")
        assert "Scan: " + server.server_address() in v.log(), "the log names no scan of the server"
    finally:
        server.stop()
