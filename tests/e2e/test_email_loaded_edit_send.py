"""E-mails > New Email > Load... a message with two attachments of one name,
change its subject and Send: both attachments go out with their bytes,
though the loaded file is gone by then; with one name taken out of the
attachments field, only the other goes."""

import email
import os
from email import policy

from e2e_smtp import MailServer
from emails import DUPS, control, new_email, use_mail_server
from varkel_e2e import scenario


def received(v, server, count):
    v.wait(lambda: len(server.messages()) >= count, 30, "%d messages at the server" % count)
    message = email.message_from_bytes(server.messages()[count - 1][0], policy=policy.default)
    files = [(part.get_filename(), part.get_payload(decode=True)) for part in message.iter_attachments()]
    return str(message["Subject"]), files


@scenario
def main(v):
    server = MailServer(v.path("mail"))
    use_mail_server(v, server)
    loaded = v.data("dups.eml")
    os.makedirs(os.path.dirname(loaded), exist_ok=True)
    with open(loaded, "wb") as f:
        f.write(DUPS)
    v.start()
    new_email(v)
    v.click(control(v, 1024))
    v.answer_file_dialog(loaded)
    control(v, 1214, text="dup.txt, dup (2).txt")
    control(v, 1215, text="two of one name")
    os.unlink(loaded)

    # The subject changed: the window is marked, the attachments stay.
    v.click(control(v, 1215))
    v.key("End")
    v.type(", edited")
    control(v, 1215, text="two of one name, edited")
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.endswith(" *"))
    v.click(control(v, 1257))
    v.find(kind="widget", cls="QStatusBar", contains="The email was sent to: b@example.org")
    v.absent(kind="window", cls="QMessageBox")
    subject, files = received(v, server, 1)
    assert subject == "two of one name, edited", subject
    assert files == [("dup.txt", b"first"), ("dup.txt", b"second file")], files
    v.picture(save_as="email-loaded-edited-sent")

    # The first name taken out of the field: only the second goes.
    v.fill(control(v, 1214), "dup (2).txt")
    v.click(control(v, 1257))
    v.wait(lambda: len(server.messages()) >= 2, 30, "the second message at the server")
    v.absent(kind="window", cls="QMessageBox")
    subject, files = received(v, server, 2)
    assert files == [("dup.txt", b"second file")], files
