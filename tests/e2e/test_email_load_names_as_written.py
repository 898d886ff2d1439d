"""E-mails > New Email > Load... a message whose attachment names are in
RFC 2231 form (one in sections, one over a fold of blanks alone), whose
first part is a text file named as an attachment and whose subject holds a
"=?" that starts no encoded word and a fold: the attachments field shows
the real names, the subject keeps its "=?" and the space of its fold."""

import os

from emails import control, new_email
from varkel_e2e import scenario

MESSAGE = (
    b"From: a@example.org\r\nTo: b@example.org\r\n"
    b"Subject: Is 1+1 =?2 or not,\r\n folded\r\nMIME-Version: 1.0\r\n"
    b"Content-Type: multipart/mixed; boundary=b\r\n\r\n"
    b"--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
    b"Content-Disposition: attachment; filename=\"notes.txt\"\r\n\r\nnotes\r\n"
    b"--b\r\nContent-Type: text/plain\r\n\r\nthe body\r\n"
    b"--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment;\r\n \r\n"
    b" filename*=UTF-8''%E2%82%AC%20rates.pdf\r\n\r\n%PDF\r\n"
    b"--b\r\nContent-Type: text/csv\r\nContent-Disposition: attachment;"
    b" filename*0*=UTF-8''%D0%9E%D1%82; filename*1*=%D1%87%D1%91%D1%82; filename*2=\".csv\"\r\n"
    b"\r\na,b\r\n--b--\r\n")


@scenario
def main(v):
    loaded = v.data("names.eml")
    os.makedirs(os.path.dirname(loaded), exist_ok=True)
    with open(loaded, "wb") as f:
        f.write(MESSAGE)
    v.start()
    new_email(v)
    v.click(control(v, 1024))
    v.answer_file_dialog(loaded)
    control(v, 1214, text="notes.txt, \u20ac rates.pdf, \u041e\u0442\u0447\u0451\u0442.csv")
    control(v, 1215, text="Is 1+1 =?2 or not, folded")
    v.picture(save_as="email-loaded-names")
