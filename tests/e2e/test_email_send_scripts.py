"""Emails > New Email with the default encoding ("Western European (ISO)"):
the user types a subject and a body in Cyrillic, Greek, Japanese and emoji
and sends them; the window says the email was sent, and Python's e-mail
package reads every character back from what the server received (never a
"?"). Then an .eml file holding two attachments of one name is loaded: the
field tells them apart ("dup.txt, dup (2).txt") and a send forwards both."""

import ctypes
import email
import os
from email import policy

from e2e_smtp import MailServer
from emails import DUPS, control, new_email, use_mail_server
from varkel_e2e import scenario

SUBJECT = "Тест Δοκιμή テスト 😀"
BODY = "Привет, Καλημέρα, 日本語 🎉"


def bind_letters(display, text):
    """Puts every letter of the text that the keyboard lacks on a spare key
    (two to a key, the second with Shift) before the program starts, as a
    user's keyboard layout would have them. Left to itself, xdotool lends a
    key to such a letter only while it types it, and takes it back before
    the program has read the new layout."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    pointer = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XOpenDisplay.restype = pointer
    x.XDisplayKeycodes.argtypes = [pointer, ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int)]
    x.XGetKeyboardMapping.argtypes = [pointer, ctypes.c_ubyte, ctypes.c_int, ctypes.POINTER(ctypes.c_int)]
    x.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
    x.XChangeKeyboardMapping.argtypes = [pointer, ctypes.c_int, ctypes.c_int,
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    x.XFree.argtypes = [pointer]
    x.XSync.argtypes = [pointer, ctypes.c_int]
    x.XCloseDisplay.argtypes = [pointer]
    display = x.XOpenDisplay(display.encode())
    assert display, "the X server cannot be opened"
    low, high, per = ctypes.c_int(), ctypes.c_int(), ctypes.c_int()
    x.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
    count = high.value - low.value + 1
    syms = x.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
    free = [low.value + i for i in range(1, count)
            if not any(syms[i * per.value + j] for j in range(per.value))]
    x.XFree(syms)
    wanted = sorted({c for c in text if ord(c) > 126})
    pairs = [wanted[i:i + 2] for i in range(0, len(wanted), 2)]
    assert len(free) >= len(pairs), "no spare keys for %d letters" % len(wanted)
    for code, pair in zip(free, pairs):
        keysyms = [ord(c) if ord(c) < 256 else 0x1000000 | ord(c) for c in pair]
        x.XChangeKeyboardMapping(display, code, 2, (ctypes.c_ulong * 2)(*keysyms, *[0] * (2 - len(pair))), 1)
    x.XSync(display, 0)
    x.XCloseDisplay(display)


def fill(v, number, text):
    """Types the text one character after the other, each once the field
    shows the one before it."""
    v.click(control(v, number))
    for i, c in enumerate(text):
        v.xdotool("type", c)
        control(v, number, where=lambda n: n.text == text[:i + 1])


def received(v, server, count):
    v.wait(lambda: len(server.messages()) >= count, 30, "%d messages at the server" % count)
    return server.messages()[count - 1][0]


@scenario
def main(v):
    server = MailServer(v.path("mail"))
    use_mail_server(v, server)
    bind_letters(v.display, SUBJECT + BODY)
    v.start()
    new_email(v)
    fill(v, 1208, "ann@example.org")
    fill(v, 1215, SUBJECT)
    fill(v, 1213, BODY)
    v.picture(save_as="email-send-scripts")
    v.click(control(v, 1257))
    v.find(kind="widget", cls="QStatusBar", contains="The email was sent to: ann@example.org")
    data = received(v, server, 1)
    message = email.message_from_bytes(data, policy=policy.default)
    assert str(message["Subject"]) == SUBJECT, (message["Subject"], data[:800])
    assert message.get_content().rstrip("\r\n") == BODY, (message.get_content(), data[:800])
    assert b"?????" not in data, data[:800]
    v.wait(lambda: "QUIT" in server.log(), 30, "the session ended with QUIT")

    # Two attachments of one name, loaded from a file.
    dups = v.path("dups.eml")
    with open(dups, "wb") as f:
        f.write(DUPS)
    v.click(control(v, 1024))
    v.answer_file_dialog(dups)
    control(v, 1214, text="dup.txt, dup (2).txt")
    v.click(control(v, 1257))
    data = received(v, server, 2)
    message = email.message_from_bytes(data, policy=policy.default)
    files = [(part.get_filename(), part.get_payload(decode=True)) for part in message.iter_attachments()]
    assert files == [("dup.txt", b"first"), ("dup.txt", b"second file")], files
    assert os.path.exists(v.path("Varkel.log"))
