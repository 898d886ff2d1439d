"""A copy whose files vanish after their folder was listed ends with a
message that counts and names each file it did not copy, with the system's
reason; the files still there are copied whole, and the log names each
one not copied too.

The copy is held where it makes the folder's one sub-folder (after it
listed the folder, before it copies any file): the scenario removes half
of the files there, as another program would, and lets it go on."""

import os

from varkel_e2e import scenario


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    source = os.path.join(left, "d")
    os.makedirs(os.path.join(source, "zz-hold"))
    os.makedirs(right)
    with open(os.path.join(source, "zz-hold", "inner.txt"), "w") as f:
        f.write("inner\n")
    for i in range(10, 30):
        with open(os.path.join(source, "f%d.txt" % i), "w") as f:
            f.write("file %d\n" % i * 100)
    release = v.hold_opening("zz-hold")

    v.start()
    panel = v.open_two_folders(left, right)[0]
    v.click(v.find(kind="row", within=panel, contains="d", where=lambda n: n.text.split(" | ")[0] == "d",
                   timeout=20))
    v.key("F5")
    v.find(kind="window", name="CFileCopyDlg", timeout=15)
    v.key("Return")

    # Held at the sub-folder: the listing is done and nothing is copied yet.
    target = os.path.join(right, "d")
    v.wait(lambda: os.path.isdir(os.path.join(target, "zz-hold")), 30, "the copy to reach the sub-folder")
    assert not any(n.startswith("f") for n in os.listdir(target)), os.listdir(target)
    gone = [os.path.join(source, "f%d.txt" % i) for i in range(20, 30)]
    for path in gone:
        os.unlink(path)
    release()

    box = v.message_box(contains="10 items were not copied", timeout=60)
    v.find(kind="widget", within=box, contains="11 files copied")  # with the sub-folder's file
    said = " ".join(n.text for n in v.query(kind="widget", within=box))
    for path in gone:
        assert path + ": No such file or directory" in said, (path, said)
    v.picture(save_as="copy-not-copied")
    v.click(v.find(kind="widget", cls="QPushButton", within=box,
                   where=lambda n: n.text.replace("&", "") == "OK"))
    v.absent(kind="window", cls="QMessageBox")

    # What was there is copied whole; nothing stands for what was not.
    names = sorted(os.listdir(target))
    assert names == sorted(["f%d.txt" % i for i in range(10, 20)] + ["zz-hold"]), names
    for i in range(10, 20):
        with open(os.path.join(target, "f%d.txt" % i)) as f:
            assert f.read() == "file %d\n" % i * 100
    log = v.log()
    for path in gone:
        assert "Not copied: %s: No such file or directory" % path in log, path
