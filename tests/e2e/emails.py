"""Steps the e-mail scenarios share: the composer opened from the menus, its
controls by number, the settings of a scenario's mail server, and a stored
message holding two attachments of one name."""

# Two attachments called "dup.txt": "first" and "second file".
DUPS = (b"From: a@example.org\r\nTo: b@example.org\r\nSubject: two of one name\r\n"
        b"Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\nContent-Type: text/plain\r\n\r\n"
        b"see both\r\n--b\r\nContent-Type: text/plain\r\n"
        b"Content-Disposition: attachment; filename=dup.txt\r\n\r\nfirst\r\n"
        b"--b\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
        b"Content-Disposition: attachment; filename=\"dup.txt\"\r\n\r\nc2Vjb25kIGZpbGU=\r\n--b--\r\n")


def use_mail_server(v, server):
    """A fresh settings file naming the sender and the scenario's server
    (plain text, no logon); the encoding is left at its default."""
    text = ("EMAILS_CONFIG_ADDRESS=me@example.org\r\nEMAILS_CONFIG_HOST=127.0.0.1\r\n"
            "EMAILS_CONFIG_PORT=%d\r\nEMAILS_CONFIG_CONNECTIONTYPE=0\r\n" % server.port)
    with open(v.path("Varkel.ini"), "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def emails_menu(v, item):
    """Tools > Emails > ITEM."""
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Tools", within=bar))
    tools = v.find(kind="window", cls="QMenu")
    v.click(v.find(kind="action", text="Emails", within=tools))
    v.click(v.find(kind="action", text=item))


def new_email(v):
    """Tools > Emails > New Email."""
    emails_menu(v, "New Email")


def open_configuration(v):
    """Tools > Emails > Configure: answers its window."""
    emails_menu(v, "Configure")
    return v.find(kind="window", name="CEmailsConfiguration")


def control(v, number, **more):
    return v.find(kind="widget", name=str(number), **more)
