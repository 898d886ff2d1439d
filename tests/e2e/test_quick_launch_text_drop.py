"""Text dragged from another program onto the Quick Launch bar becomes the
bar's title: the bars' menu (a right click on a bar) names it so, and no
command is added."""

import os
import subprocess
import time

from varkel_e2e import E2EFailure, scenario


@scenario
def main(v):
    v.start()
    v.resize(1390, 800)
    # The wider window lays the first row of bars out again.
    quick = v.find(kind="widget", cls="QToolBar", name="328", text="Quick Launch",
                   where=lambda n: n.x > 900)
    buttons = len(v.query(kind="widget", cls="QToolButton", within=quick))

    source = subprocess.Popen([os.environ["VARKEL_TEXT_DRAG"], "Launch pad", "100", "880"],
                              env=v.env(), stdout=subprocess.PIPE, text=True)
    try:
        if source.stdout.readline().strip() != "ready":
            raise E2EFailure("the drag source did not start")
        # Press on the source, carry the text over to the bar, let go.
        v.mouse_move(160, 905)
        v.xdotool("mousedown", "1")
        for x, y in ((200, 860), (400, 600), (quick.x + 10, quick.y + 40), (quick.x + 8, quick.y + quick.h // 2)):
            v.mouse_move(x, y)
            time.sleep(0.2)
        v.xdotool("mouseup", "1")
        assert source.stdout.readline().strip() == "taken", "the bar refused the text"
        source.wait(10)
    finally:
        if source.poll() is None:
            source.kill()
            source.wait()

    quick = v.find(kind="widget", cls="QToolBar", name="328", text="Launch pad")
    assert len(v.query(kind="widget", cls="QToolButton", within=quick)) == buttons, \
        "the text added a button"
    v.click(quick, button=3, offset=(4, quick.h // 2))
    v.find(kind="action", text="Launch pad")
    v.picture(save_as="quick-launch-retitled")
    v.key("Escape")
