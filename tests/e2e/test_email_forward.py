"""E-mails > New Email > Load... a message to forward: plain text with its
HTML alternative, a PDF named only by its Content-Type and an enclosed
message. The composer shows the plain text and every attachment's name;
Send gives the server a message Python reads whole: both alternatives, the
PDF under its name with its bytes, and the enclosed message with its own
subject and text."""

import email
import os
from email import policy

from e2e_smtp import MailServer
from emails import control, new_email, use_mail_server
from varkel_e2e import scenario

MESSAGE = (
    b"From: a@example.org\r\nTo: b@example.org\r\nSubject: forward me\r\nMIME-Version: 1.0\r\n"
    b"Content-Type: multipart/mixed; boundary=out\r\n\r\n"
    b"--out\r\nContent-Type: multipart/alternative; boundary=alt\r\n\r\n"
    b"--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello in plain text\r\n"
    b"--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n<p>Hello in <b>HTML</b></p>\r\n"
    b"--alt--\r\n"
    b"--out\r\nContent-Type: application/pdf; name=\"report.pdf\"\r\n"
    b"Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"
    b"--out\r\nContent-Type: message/rfc822\r\n"
    b"Content-Disposition: attachment; filename=\"inner.eml\"\r\n\r\n"
    b"From: c@example.org\r\nSubject: inner subject\r\nContent-Type: text/plain; charset=utf-8\r\n"
    b"Content-Transfer-Encoding: 8bit\r\n\r\nGr\xc3\xbc\xc3\x9fe\r\n"
    b"--out--\r\n")


@scenario
def main(v):
    server = MailServer(v.path("mail"))
    use_mail_server(v, server)
    loaded = v.data("forward.eml")
    os.makedirs(os.path.dirname(loaded), exist_ok=True)
    with open(loaded, "wb") as f:
        f.write(MESSAGE)
    v.start()
    new_email(v)
    v.click(control(v, 1024))
    v.answer_file_dialog(loaded)
    control(v, 1214, text="report.pdf, inner.eml")
    control(v, 1213, contains="Hello in plain text")
    v.picture(save_as="email-forward-loaded")
    v.click(control(v, 1257))
    v.find(kind="widget", cls="QStatusBar", contains="The email was sent to: b@example.org")
    v.wait(lambda: len(server.messages()) >= 1, 30, "the message at the server")
    message = email.message_from_bytes(server.messages()[0][0], policy=policy.default)
    assert str(message["Subject"]) == "forward me", message["Subject"]
    types = [part.get_content_type() for part in message.walk()]
    assert types[:4] == ["multipart/mixed", "multipart/alternative", "text/plain", "text/html"], types
    assert message.get_body(("plain",)).get_content().strip() == "Hello in plain text"
    files = list(message.iter_attachments())
    assert [part.get_filename() for part in files] == ["report.pdf", "inner.eml"], files
    assert files[0].get_payload(decode=True) == b"%PDF-1.4\n"
    inner = files[1].get_content()
    assert str(inner["Subject"]) == "inner subject", inner["Subject"]
    assert inner.get_content().strip() == "Gr\u00fc\u00dfe", inner.get_content()
