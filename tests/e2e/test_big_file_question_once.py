"""The "really open" question of a file above the display size is asked
once: answered Yes, the window that comes back at the next start shows
the text at once. A file written to since is asked about again."""

import os

from varkel_e2e import scenario

QUESTION = "Do you really"


def write_utf16(path, text):
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


@scenario
def main(v):
    data = os.path.join(v.root, "big.txt")
    with open(data, "w") as f:
        for i in range(400):
            f.write("line %04d of the big file\n" % i)
    # Files above 1,000 bytes are asked about.
    write_utf16(v.path("Varkel.ini"), "DISPLAYSIZE_INFO=1000\r\n")
    v.start()
    v.key("ctrl+o")
    v.answer_file_dialog(data)
    v.find(kind="widget", contains=QUESTION)
    v.picture(save_as="big-file-question")
    v.click(v.find(kind="widget", cls="QPushButton", where=lambda n: n.text.replace("&", "") == "Yes"))
    v.find(kind="widget", name="textView", contains="line 0000 of the big file")

    # The window comes back at the next start without the question.
    v.restart()
    v.find(kind="widget", cls="QMdiSubWindow", text="big.txt", timeout=30)
    v.find(kind="widget", name="textView", contains="line 0000 of the big file", timeout=30)
    assert not v.query(kind="widget", contains=QUESTION), "the question was asked again"
    v.picture(save_as="big-file-back")

    # Written to since it was shown: asked again.
    v.exit_by_menu()
    with open(data, "a") as f:
        f.write("one more line\n")
    os.utime(data, (os.path.getatime(data), os.path.getmtime(data) + 5))
    v.start()
    v.find(kind="widget", contains=QUESTION, timeout=30)
