"""Emails > New Email: the user fills in a message, sees the window marked
as changed, saves it as an .eml file through the file dialog, loads it into
a second composer and finds the same fields; closing a changed composer
asks first."""

from emails import control, new_email
from varkel_e2e import scenario


def fill(v, number, text):
    v.click(control(v, number))
    v.type(text)
    control(v, number, where=lambda n: text.split("\n")[0] in n.text)


@scenario
def main(v):
    v.start()
    new_email(v)
    control(v, 1208)
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.startswith("Email: "))

    fill(v, 1208, "ann@example.org, bob@example.org")
    fill(v, 1215, "Quarterly figures")
    fill(v, 1213, "Hello all")
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text.endswith(" *"))
    body = control(v, 1213)
    picture = v.picture(save_as="email-composer")
    assert not picture.is_blank(body.x, body.y, body.w, body.h), "the body is drawn blank"
    send = control(v, 1257)
    cancel = control(v, 1258)
    assert send.text == "&Send" and cancel.text == "Ca&ncel", (send, cancel)
    assert cancel.x > send.x and cancel.y >= body.y + body.h, "Cancel is not at the bottom right"

    # Save As, with the name typed without its suffix.
    saved = v.path("figures")
    v.click(control(v, 1023))
    v.answer_file_dialog(saved)
    with open(saved + ".eml", "rb") as f:
        eml = f.read().decode("latin-1")
    assert "Subject: Quarterly figures" in eml, eml[:600]
    assert "To: ann@example.org, bob@example.org" in eml, eml[:600]
    v.find(kind="widget", cls="QMdiSubWindow", where=lambda n: n.text == "Email: ")

    # A second composer loads it back.
    new_email(v)
    # The new window comes after the first one, which stays open behind it.
    v.wait(lambda: len(v.query(kind="widget", name="CEmailsSend2Dlg")) == 2, 15,
           "a second composer")
    second = v.query(kind="widget", name="CEmailsSend2Dlg")[-1]
    assert control(v, 1215, within=second).text == ""
    v.click(control(v, 1024, within=second))
    v.answer_file_dialog(saved + ".eml")
    control(v, 1215, within=second, text="Quarterly figures")
    control(v, 1208, within=second, text="ann@example.org, bob@example.org")

    # A change, then Cancel: the program asks before the window goes.
    v.click(control(v, 1215, within=second))
    v.key("End")
    v.type("!")
    control(v, 1215, within=second, text="Quarterly figures!")
    v.click(control(v, 1258, within=second))
    box = v.find(kind="window", cls="QMessageBox")
    v.find(kind="widget", contains="Save changes to", within=box)
    v.picture(save_as="email-composer-close-asks")
    v.key("Escape")
    v.absent(kind="window", cls="QMessageBox")
    control(v, 1215, within=second, text="Quarterly figures!")
