"""E-mails > Configure: the user fills in the sender, the server and the
login, is told what is missing, confirms, and after a restart finds it all
again; the settings file holds the login sealed, never in the clear."""

import os
import re
import stat

from emails import open_configuration as open_dialog
from varkel_e2e import scenario

PASSWORD = "s3cret-e2e"


def control(v, dialog, number):
    return v.find(kind="widget", name=str(number), within=dialog)


def fill(v, dialog, number, text):
    v.click(control(v, dialog, number))
    v.key("ctrl+a")
    v.type(text)
    v.find(kind="widget", name=str(number), within=dialog,
           where=lambda n: n.text == text or (number == 1223 and len(n.text) == len(text)))


@scenario
def main(v):
    v.start()
    dialog = open_dialog(v)
    assert dialog.text == "Configuration", dialog
    picture = v.picture(save_as="emails-configuration")
    assert not picture.is_blank(dialog.x, dialog.y, dialog.w, dialog.h), "the dialog is drawn blank"
    # A fresh start: STARTTLS on port 587, no logon, so no user name to type.
    assert control(v, dialog, 1225).text == "587"
    assert control(v, dialog, 1226).text == "STARTTLS"
    assert control(v, dialog, 1219).text == "None"
    assert control(v, dialog, 1221).has("D"), "the user name is enabled without a logon"

    fill(v, dialog, 1217, "Ann Example")
    fill(v, dialog, 1218, "ann@example.org")
    # AUTH LOGIN, picked from the open list.
    v.click(control(v, dialog, 1219))
    v.click(v.find(kind="row", text="AUTH LOGIN"))
    v.find(kind="widget", name="1219", within=dialog, text="AUTH LOGIN")
    v.find(kind="widget", name="1221", within=dialog, where=lambda n: not n.has("D"))
    fill(v, dialog, 1221, "ann")
    fill(v, dialog, 1223, PASSWORD)
    assert PASSWORD not in control(v, dialog, 1223).text, "the password is shown"

    # OK without a host is refused and says why.
    v.click(control(v, dialog, 1))
    box = v.find(kind="window", cls="QMessageBox")
    v.find(kind="widget", text="Please specify a valid SMTP host", within=box)
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    fill(v, dialog, 1224, "smtp.example.org")
    v.click(control(v, dialog, 1))
    v.absent(kind="window", name="CEmailsConfiguration")

    # The settings are written when the program ends (Alt+F4).
    v.focus_window()
    v._exit_ok = True
    v.key("alt+F4")
    assert v.wait_exit(30) == 0
    settings = v.settings()
    assert "EMAILS_CONFIG_HOST=smtp.example.org" in settings, settings[:2000]
    assert "EMAILS_CONFIG_AUTHENTICATIONMETHOD=2" in settings
    assert "EMAILS_CONFIG_NAME=Ann Example" in settings
    for key in ("EMAILS_CONFIG_USERNAME", "EMAILS_CONFIG_PASSWORD"):
        match = re.search(r"^%s=([A-P]+)\r?$" % key, settings, re.M)
        assert match, "%s is not sealed: %r" % (key, settings[settings.find(key):][:120])
    assert PASSWORD not in settings
    with open(v.path("Varkel.ini"), "rb") as f:
        raw = f.read()
    assert PASSWORD.encode("utf-16-le") not in raw and PASSWORD.encode() not in raw
    key_file = os.stat(v.path("Varkel.key"))
    assert stat.S_IMODE(key_file.st_mode) == 0o600 and key_file.st_size == 32
    assert PASSWORD not in v.log()

    # Started again, the dialog shows what was confirmed, the login unsealed.
    v._exit_ok = False
    v.start()
    dialog = open_dialog(v)
    assert control(v, dialog, 1224).text == "smtp.example.org"
    assert control(v, dialog, 1221).text == "ann"
    assert len(control(v, dialog, 1223).text) == len(PASSWORD)
    assert control(v, dialog, 1219).text == "AUTH LOGIN"
    v.click(control(v, dialog, 2))
    v.absent(kind="window", name="CEmailsConfiguration")
