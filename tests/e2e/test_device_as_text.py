"""A block device opened as text (Ctrl+O, as the editor opens any file)
shows its first bytes as text, read-only, instead of an empty page. The
device is a loop device over an image the scenario writes; where no loop
device can be set up (not root, no loop driver) there is nothing to open
and the scenario says so."""

import os
import subprocess

from varkel_e2e import scenario


@scenario
def main(v):
    image = os.path.join(v.root, "volume.img")
    with open(image, "wb") as f:
        f.write(b"VOLUME START: the first sector of the device\n" + bytes(2 * 1024 * 1024))
    made = subprocess.run(["losetup", "-f", "--show", image], capture_output=True, text=True)
    device = made.stdout.strip()
    if made.returncode != 0 or not device:
        print("no loop device here: nothing to open (%s)" % made.stderr.strip())
        return
    try:
        v.start()
        v.key("ctrl+o")
        v.answer_file_dialog(device)
        v.find(kind="widget", cls="QMdiSubWindow", text=os.path.basename(device))
        text = v.find(kind="widget", name="textView", contains="VOLUME START: the first sector")
        v.picture(save_as="device-as-text")
        # Read-only: typing changes nothing.
        v.click(text)
        v.type("x")
        v.key("ctrl+s")
        v.find(kind="widget", name="textView", contains="VOLUME START: the first sector")
        with open(image, "rb") as f:
            assert f.read(13) == b"VOLUME START:", "the device was written"
    finally:
        if v.running():
            v.kill()
        subprocess.run(["losetup", "-d", device], capture_output=True)
