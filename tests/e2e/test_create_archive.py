"""F10 in a file panel opens "Add files to archive" with the focused folder's
name and the first archiver; OK packs the folder into that archive beside it,
and the panel lists the new archive."""

import os
import subprocess

from varkel_e2e import scenario


@scenario
def main(v):
    folder = os.path.join(v.root, "data", "d")
    photos = os.path.join(folder, "photos")
    os.makedirs(photos)
    for name in ("one.jpg", "two.jpg"):
        with open(os.path.join(photos, name), "w") as f:
            f.write(name * 100)
    with open(os.path.join(folder, "other.txt"), "w") as f:
        f.write("not chosen")

    v.start()
    v.open_file_manager()
    panel = v.go_to_folder(folder)
    v.click(v.find(kind="row", within=panel, contains="photos", timeout=15))
    v.key("F10")
    dialog = v.find(kind="window", name="CAddFilesToArchive", timeout=15)
    v.find(kind="widget", name="1158", within=dialog, text="Add to 7z archive:")
    v.find(kind="widget", name="1159", within=dialog, contains="photos.7z")
    v.wait(lambda: not v.picture().is_blank(dialog.x, dialog.y, dialog.w, dialog.h), 10,
           "the dialog to be drawn")
    v.picture(save_as="create-archive-dialog")
    v.key("Return")
    v.absent(kind="window", name="CAddFilesToArchive")

    archive = os.path.join(folder, "photos.7z")
    v.wait(lambda: os.path.exists(archive), 30, "the archive to be written")
    v.wait_log("Execute archive...")
    listing = ""

    def listed():
        nonlocal listing
        run = subprocess.run(["7z", "l", "-slt", archive], capture_output=True, text=True)
        listing = run.stdout
        return run.returncode == 0

    v.wait(listed, 20, "the archive to be complete")
    for name in ("Path = photos", "Path = photos/one.jpg", "Path = photos/two.jpg"):
        assert name + "\n" in listing, (name, listing)
    assert "other.txt" not in listing, listing
    v.find(kind="row", within=panel, contains="photos.7z", timeout=20)
    picture = v.picture(save_as="create-archive-done")
    assert not picture.is_blank(panel.x, panel.y, panel.w, panel.h), "the panel is drawn blank"
