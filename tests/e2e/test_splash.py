"""The program starts behind its picture: a frameless 450x280 window titled
"Varkel", centred on the screen and drawn, shows while it starts and is gone
once the main window is there. Start-up is held until the picture was seen: a
fast start would otherwise show it for less time than a look takes. It is held
on the main thread right after the picture shows, where start-up looks at the
folders earlier runs left in the program's own temporary folder (one is put
there for it), and not at a file a worker thread may read first."""

import os
import subprocess
import time

from varkel_e2e import E2EFailure, Picture, SCREEN, scenario

SPLASH = (450, 280)


def visible_windows(v):
    """(id, x, y, w, h) of each visible window titled exactly "Varkel"."""
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Varkel$"],
                         env=v.env(), capture_output=True, text=True).stdout.split()
    found = []
    for wid in ids:
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env=v.env(),
                             capture_output=True, text=True).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        try:
            found.append((wid, int(values["X"]), int(values["Y"]),
                          int(values["WIDTH"]), int(values["HEIGHT"])))
        except (KeyError, ValueError):
            continue  # gone between the two questions
    return found


@scenario
def main(v):
    parent = os.path.join(v.runtime, "varkel")
    os.makedirs(parent, 0o700, exist_ok=True)
    # No lock file in it: looked at, and kept.
    left = os.path.join(parent, "run-splash")
    os.mkdir(left, 0o700)
    release = v.hold_opening(os.path.basename(left), main_thread=True)
    v.start(wait_window=False)
    splash, drawn = None, False
    deadline = time.monotonic() + 45
    # Pictures of the screen while the window is there: the first may come
    # between its mapping and its first paint. The screen, not the window
    # alone: a look at the window itself can wait for ever on a busy server.
    while not drawn and time.monotonic() < deadline and v.running():
        windows = [w for w in visible_windows(v) if w[3:] == SPLASH]
        if not windows:
            continue
        splash = windows[0]
        _, x, y, w, h = splash
        picture = v.picture()
        # The picture is drawn: a gradient with the name on it.
        drawn = len(picture.colours(x, y, w, h, step=3)) > 20
    if drawn:
        v.save_picture("splash")
    if splash is None:
        raise E2EFailure("no 450x280 start-up picture was seen")
    _, x, y, w, h = splash
    # Centred on the screen (within a pixel of rounding).
    assert abs(x + w // 2 - SCREEN[0] // 2) <= 1 and abs(y + h // 2 - SCREEN[1] // 2) <= 1, \
        "the picture is not centred: %r" % (splash,)
    assert drawn, "the start-up picture was never drawn while it showed"
    assert not v.query(kind="window", name="CMainFrame"), "start-up was not held"
    release()

    v.find(kind="window", name="CMainFrame", timeout=60)
    v.wait(lambda: all(win[3:] != SPLASH for win in visible_windows(v)), 10,
           "the start-up picture to go")
    v.exit_by_menu()
