"""A search from "/" does not wander into the kernel's own file systems:
files named "environ" searched by name from "/" are the ones outside
/proc, /sys, /dev, /run and every other mount of a virtual file system
(every process has a /proc/PID/environ), and the search ends; the log
names no folder there."""

import os
import signal
import subprocess
import time

from varkel_e2e import scenario

NAME = "environ"
VIRTUAL = {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "securityfs", "pstore",
           "bpf", "debugfs", "tracefs", "configfs", "fusectl", "mqueue", "hugetlbfs", "autofs",
           "binfmt_misc", "efivarfs", "rpc_pipefs", "nsfs", "selinuxfs", "nfsd"}


def left_out():
    folders = {"/proc", "/sys", "/dev", "/run"}
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            kind = fields[fields.index("-") + 1]
            point = fields[4].encode().decode("unicode_escape")
            if kind in VIRTUAL and point != "/":
                folders.add(point)
    return folders


def expected_paths():
    prune = []
    for folder in sorted(left_out()):
        prune += ["-path", folder, "-o"]
    found = subprocess.run(["find", "/", "(", *prune[:-1], ")", "-prune", "-o", "-name", NAME,
                            "-print"], capture_output=True, text=True).stdout.split("\n")
    return {p for p in found if p.endswith("/" + NAME)}


@scenario
def main(v):
    # A walk of the whole disk by name takes longer than other scenarios.
    signal.alarm(360)
    data = v.data("home")
    os.makedirs(data)
    with open(os.path.join(data, NAME), "w") as f:
        f.write("a file of this name outside the kernel's folders\n")
    # Other runs on this machine make and remove their own such files while
    # the search runs: those are left out of both sides.
    runs = os.path.join(os.path.dirname(v.root), "varkel-e2e-")

    def stable(paths):
        return {p for p in paths if not p.startswith(runs) or p.startswith(v.root + "/")}

    expected = stable(expected_paths())
    assert os.path.join(data, NAME) in expected

    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(data)
    v.click(v.find(kind="widget", name="AutoHide288"))
    v.find(kind="widget", name="AutoHideSlideOut", timeout=5)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1013"), NAME)
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1017"), "/")
    v.click(v.find(kind="widget", cls="QPushButton", name="1006"))
    v.wait(lambda: v.find(kind="widget", cls="QPushButton", name="1006").text == "Stop", 30,
           "the search to start")
    started = time.monotonic()
    v.wait(lambda: v.find(kind="widget", cls="QPushButton", name="1006").text == "&Find All", 280,
           "the search of / to end")
    print("searched / in %.1f s" % (time.monotonic() - started))
    results = v.find(kind="widget", name="1040")
    shown = [os.path.join(cells[4], cells[0]) for _, cells in v.rows(results) if cells[0] != ".."]
    assert len(set(shown)) == len(shown), "a file shown twice: %s" % shown
    assert stable(shown) == expected, "found %s, outside the kernel's folders are %s" % (shown, expected)
    log = v.log()
    for folder in ("/proc/", "/sys/", "/dev/", "/run/"):
        assert folder not in log, "the log names %s:\n%s" % (folder, log[-2000:])
    v.picture(save_as="search-root-no-kernel")
