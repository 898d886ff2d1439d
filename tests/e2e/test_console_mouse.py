"""A program in the console that asks for mouse reports gets the user's
clicks at their cells; the click that brings the program back to the front
from another window only activates it. The right button's menu offers the
font and the layout."""

import os
import subprocess

from varkel_e2e import scenario

PROGRAM = r"""
import os, sys, termios, tty
out = sys.argv[1]
old = termios.tcgetattr(0)
tty.setraw(0)
os.write(1, b'\033[?1000h\033[?1006h')
open(out + '.ready', 'w').close()
seen = b''
while b'm' not in seen:
    seen += os.read(0, 64)
    with open(out, 'wb') as f:
        f.write(seen)
os.write(1, b'\033[?1000l\033[?1006l')
termios.tcsetattr(0, termios.TCSANOW, old)
"""


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    v.start()
    console = v.open_console()

    # The right button's menu.
    v.click(console, button=3)
    v.find(kind="action", text="Font", timeout=10)
    v.find(kind="action", text="Layout", timeout=10)
    v.key("Escape")
    v.absent(kind="action", text="Layout", timeout=10)

    script = os.path.join(v.home, "mouse.py")
    with open(script, "w") as f:
        f.write(PROGRAM)
    reports = os.path.join(v.home, "reports")
    v.click(console)
    v.type("clear; /usr/bin/python3 %s %s" % (script, reports))
    v.key("Return")
    v.wait(lambda: os.path.exists(reports + ".ready"), 20, "the program asking for mouse reports")

    # Another window takes the front.
    other = subprocess.Popen(["xmessage", "-name", "e2e-other", "-geometry", "+0+0", "another window"],
                             env=v.env(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        def other_id():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "e2e-other"],
                                 env=v.env(), capture_output=True, text=True).stdout.split()
            return out[0] if out else None
        v.wait(other_id, 20, "the other window shown")
        v.xdotool("windowfocus", "--sync", other_id())
        # The program has seen its window go inactive: no widget of it holds
        # the focus.
        v.wait(lambda: not any(n.has("F") for n in v.widgets()), 20, "the program to lose the focus")

        # The click that comes back only activates.
        v.click((console.x + console.w // 2, console.y + console.h // 2))
        v.wait(lambda: v.query(name="CViewConsole", where=lambda n: n.has("F")), 20,
               "the console focused again")
        # A key typed after the click reaches the program by the same way a
        # reported click would (the display's events, the console, its
        # terminal): once the key is there, the click had its chance.
        v.type("x")
        v.wait(lambda: os.path.exists(reports) and b"x" in open(reports, "rb").read(), 20,
               "the key typed after the click")
        seen = open(reports, "rb").read()
        assert seen == b"x", seen

        # The next one is the program's: pressed and released at its cell.
        v.click((console.x + console.w // 2, console.y + console.h // 2))
        v.wait(lambda: os.path.exists(reports) and b"m" in open(reports, "rb").read(), 20,
               "the click reported to the program")
        seen = open(reports, "rb").read()
        assert seen.startswith(b"x\x1b[<0;") and seen.count(b"M") == 1, seen
    finally:
        other.kill()
        other.wait()
