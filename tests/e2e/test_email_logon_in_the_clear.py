"""E-mails > Configure on a fresh start offers STARTTLS on port 587 and no
logon without encryption. The user sets a plain-text server with an NTLM
logon and sends: the program refuses to log on in the clear and says why,
and the server sees no logon at all. Once "Allow logon without encryption"
is ticked, the same send logs on (NTLMv2, checked by the server) and the
window says the email was sent."""

from e2e_smtp import MailServer
from varkel_e2e import scenario


def open_menu(v, item):
    """Tools > Emails > item."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    tools = v.find(kind="window", cls="QMenu")
    v.click(v.find(kind="action", text="Emails", within=tools))
    v.click(v.find(kind="action", text=item))


def control(v, number, **more):
    return v.find(kind="widget", name=str(number), **more)


def fill(v, dialog, number, text, secret=False):
    v.click(control(v, number, within=dialog))
    v.key("ctrl+a")
    v.type(text)
    # A password field shows as many dots as letters.
    control(v, number, within=dialog,
            where=lambda n: len(n.text) == len(text) if secret else n.text == text)


def choose(v, dialog, number, item):
    v.click(control(v, number, within=dialog))
    v.click(v.find(kind="row", text=item))
    control(v, number, within=dialog, text=item)


@scenario
def main(v):
    server = MailServer(v.path("mail"), logon=True, below=32000)
    v.start()
    open_menu(v, "Configure")
    dialog = v.find(kind="window", name="CEmailsConfiguration")
    assert control(v, 1225, within=dialog).text == "587"
    assert control(v, 1226, within=dialog).text == "STARTTLS"
    allow = control(v, 1265, within=dialog)
    assert allow.text == "Allow logon &without encryption" and not allow.has("C"), allow
    picture = v.picture(save_as="email-logon-defaults")
    assert not picture.is_blank(allow.x, allow.y, allow.w, allow.h), "the box is drawn blank"

    fill(v, dialog, 1218, "me@example.org")
    fill(v, dialog, 1224, "127.0.0.1")
    choose(v, dialog, 1226, "Plain Text")
    control(v, 1225, within=dialog, text="25")
    fill(v, dialog, 1225, str(server.port))
    choose(v, dialog, 1219, "NTLM")
    fill(v, dialog, 1221, "VARKEL\\alice")
    fill(v, dialog, 1223, "s3cret", secret=True)
    v.click(control(v, 1, within=dialog))
    v.absent(kind="window", name="CEmailsConfiguration")

    open_menu(v, "New Email")
    composer = v.find(kind="widget", name="CEmailsSend2Dlg")
    v.click(control(v, 1208, within=composer))
    v.type("ann@example.org")
    control(v, 1208, within=composer, text="ann@example.org")
    v.click(control(v, 1257, within=composer))
    box = v.message_box(contains="no logon over a connection without encryption")
    v.picture(save_as="email-logon-refused")
    v.key("Return")
    v.absent(kind="window", cls="QMessageBox")
    v.find(kind="widget", cls="QStatusBar", contains="The email was not sent.")
    assert "AUTH" not in server.log(), server.log()
    assert not server.messages()

    # Allowed by the user: the logon goes, and the email with it.
    v.click(control(v, 1256, within=composer))
    dialog = v.find(kind="window", name="CEmailsConfiguration")
    v.click(control(v, 1265, within=dialog))
    control(v, 1265, within=dialog, where=lambda n: n.has("C"))
    v.click(control(v, 1, within=dialog))
    v.absent(kind="window", name="CEmailsConfiguration")
    v.click(control(v, 1257, within=composer))
    v.find(kind="widget", cls="QStatusBar", contains="The email was sent to: ann@example.org")
    v.wait(lambda: server.messages(), 30, "the message at the server")
    assert server.messages()[0][1] == "alice", server.messages()
    assert "AUTH NTLM" in server.log(), server.log()
