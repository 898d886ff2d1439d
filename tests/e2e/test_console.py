"""View > Console opens a live shell: typed lines run and their output shows
in the console's colours, a `cd` becomes the window's title, and `exit`
closes the window by itself."""

import os

from varkel_e2e import scenario

DARK_BLUE = (0, 0, 128)


def yellow(c):
    # Glyph pixels: yellow, their edges blended into the blue behind.
    return c[0] >= 200 and c[1] >= 200 and c[2] <= 90


@scenario
def main(v):
    v.extra_env.update({"SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    v.start()
    # The prompt is painted: something light on the console's background.
    console = v.open_console()
    v.type("printf '\\033[93;44mYELLOW-ON-BLUE\\033[0m\\n'")
    v.key("Return")

    def coloured():
        shot = v.picture()
        region = (console.x, console.y, console.w, console.h)
        return (shot.share_of(*region, yellow) > 0 and
                shot.share_of(*region, lambda c: c == DARK_BLUE) > 0)

    v.wait(coloured, 20, "yellow text on dark blue in the console")
    v.picture(save_as="console")

    # The shell's folder becomes the window's.
    v.type("cd /usr/share")
    v.key("Return")
    v.find(kind="widget", cls="QMdiSubWindow", contains="/usr/share/", timeout=20)

    # A file the shell writes is there: the line ran in that folder.
    out = os.path.join(v.home, "pwd.txt")
    v.type("pwd > %s" % out)
    v.key("Return")
    v.wait(lambda: os.path.exists(out) and open(out).read().strip() == "/usr/share", 20,
           "the shell's folder written by the shell")

    # Leaving the shell closes its window.
    v.type("exit")
    v.key("Return")
    v.absent(kind="widget", name="CViewConsole", timeout=20)
