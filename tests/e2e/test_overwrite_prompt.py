"""Copying a file onto one of the same name stops at the overwrite prompt,
which names the target and both files' sizes, over the copy's progress
window; Skip keeps the old file, and Overwrite on a second copy replaces it."""

import os

from varkel_e2e import scenario


@scenario
def main(v):
    left = os.path.join(v.root, "data", "left")
    right = os.path.join(v.root, "data", "right")
    os.makedirs(left)
    os.makedirs(right)
    with open(os.path.join(left, "same.txt"), "w") as f:
        f.write("the new text\n")
    target = os.path.join(right, "same.txt")
    with open(target, "w") as f:
        f.write("old\n")

    v.start()
    panel = v.open_two_folders(left, right)[0]

    for button, expected in (("5", "old\n"), ("4", "the new text\n")):
        v.click(v.find(kind="row", within=panel, contains="same.txt", timeout=20))
        v.key("F5")
        v.find(kind="window", name="CFileCopyDlg", timeout=15)
        v.key("Return")
        prompt = v.find(kind="window", name="CFileCopyDlgWarning", timeout=20)
        v.find(kind="widget", name="1096", within=prompt, contains="same.txt")
        v.find(kind="widget", name="1100", within=prompt, where=lambda n: n.text.startswith("13 "))
        v.find(kind="widget", name="1101", within=prompt, where=lambda n: n.text.startswith("4 "))
        # The copy's progress sits over the left panel's list.
        progress = v.find(name="COperationProgressCopyDlg")
        assert (panel.x <= progress.center[0] <= panel.x + panel.w
                and panel.y <= progress.center[1] <= panel.y + panel.h), (progress, panel)
        v.wait(lambda: not v.picture().is_blank(prompt.x, prompt.y, prompt.w, prompt.h), 10,
               "the prompt to be drawn")
        v.picture(save_as="overwrite-prompt-" + button)
        v.click(v.find(kind="widget", cls="QPushButton", name=button, within=prompt))
        v.absent(kind="window", name="CFileCopyDlgWarning")
        v.absent(name="COperationProgressCopyDlg", timeout=20)
        v.wait(lambda: open(target).read() == expected, 20, "the target's text " + repr(expected))
