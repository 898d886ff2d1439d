"""The program starts behind its picture: a frameless 450x280 window titled
"Varkel", centred on the screen and drawn, shows while it starts and is gone
once the main window is there."""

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
    v.start(wait_window=False)
    splash, shot = None, None
    deadline = time.time() + 45
    while splash is None and time.time() < deadline and v.running():
        for window in visible_windows(v):
            if window[3:] == SPLASH:
                splash = window
                ppm = subprocess.run(["import", "-display", v.display, "-window", "root", "-depth",
                                      "8", "ppm:-"], capture_output=True).stdout
                if ppm:
                    v.save_picture("splash", ppm)
                    shot = Picture(ppm)
                break
    if splash is None:
        raise E2EFailure("no 450x280 start-up picture was seen")
    _, x, y, w, h = splash
    # Centred on the screen (within a pixel of rounding).
    assert abs(x + w // 2 - SCREEN[0] // 2) <= 1 and abs(y + h // 2 - SCREEN[1] // 2) <= 1, \
        "the picture is not centred: %r" % (splash,)
    assert shot is not None, "no picture of the screen"
    # The picture is drawn: a gradient with the name on it, not one colour.
    assert len(shot.colours(x, y, w, h, step=3)) > 20, "the start-up picture is not drawn"

    v.find(kind="window", name="CMainFrame", timeout=60)
    v.wait(lambda: all(win[3:] != SPLASH for win in visible_windows(v)), 10,
           "the start-up picture to go")
    v.exit_by_menu()
