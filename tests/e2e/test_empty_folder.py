"""A panel goes from a folder with a file to an empty one typed into the
path bar: the window takes the empty folder's name and the file's row is
gone (it used to keep showing the folder listed before)."""
import os

from varkel_e2e import scenario


@scenario
def main(v):
    full = os.path.join(v.root, "data", "full")
    empty = os.path.join(v.root, "data", "empty")
    os.makedirs(full)
    os.makedirs(empty)
    with open(os.path.join(full, "kept.txt"), "w") as f:
        f.write("x")

    v.start()
    left = v.open_two_folders(full, full)[0]
    v.find(kind="row", within=left, contains="kept.txt")
    v.go_to_folder(empty)
    left = v.shown_panels()[0]
    v.absent(kind="row", within=left, contains="kept.txt")
    # Only the parent row is left, and it leads back.
    rows = [r.text.split(" | ")[0] for r in v.query(kind="row", within=left)]
    assert rows == [".."], rows
    # The other panel still lists the folder it showed.
    v.find(kind="row", within=v.shown_panels()[1], contains="kept.txt")
    v.picture(save_as="empty-folder")
