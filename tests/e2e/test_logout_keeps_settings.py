"""A logout loses nothing. The e-mail server set in Tools > E-mails >
Configure is written when OK is pressed; a SIGTERM (a logout, a shutdown)
then ends the run as File > Exit does, and after a new start the folder the
two-panel window showed is open again and the e-mail configuration shows
the server. A SIGHUP that comes while a dialog is open closes the dialog
and ends the run the same way."""

import os
import signal

from emails import open_configuration
from varkel_e2e import make_tree, scenario

HOST = "smtp.logout.example"


def host_field(v, dialog):
    return v.find(kind="widget", name="1224", within=dialog)


def end_by(v, sig):
    os.kill(v.proc.pid, sig)
    status = v.wait_exit(30)
    assert status == 0, "the program ended with status %s" % status


@scenario
def main(v):
    folder = make_tree(v.data("kept"), {"kept-here.txt": "x\n"})
    v.start()
    v.open_file_manager()
    v.go_to_folder(folder)

    dialog = open_configuration(v)
    v.fill(v.find(kind="widget", name="1218", within=dialog), "me@example.org")
    v.fill(host_field(v, dialog), HOST)
    v.click(v.find(kind="widget", name="1", within=dialog))
    v.absent(kind="window", name="CEmailsConfiguration")
    v.wait(lambda: "EMAILS_CONFIG_HOST=" + HOST in v.settings(), 20, "the server written on OK")

    end_by(v, signal.SIGTERM)
    log = v.log()
    assert "SIGTERM: the run ends as File > Exit ends it" in log, log[-2000:]
    assert "Exit Time 1" in log, "the run did not end as File > Exit ends it"

    # The folder and the server are there again.
    v.start()
    v.find(kind="row", contains="kept-here.txt", timeout=30)
    dialog = open_configuration(v)
    assert host_field(v, dialog).text == HOST, host_field(v, dialog)

    # A hang-up while the dialog is open: the dialog goes, the run ends.
    end_by(v, signal.SIGHUP)
    log = v.log()
    assert "SIGHUP: the run ends as File > Exit ends it" in log, log[-2000:]
    assert "Exit Time 1" in log
