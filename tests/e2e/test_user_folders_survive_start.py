"""Folders of the user's named like temporary folders ("varkel-" and six
letters or digits, with files and subfolders, old and new, in /tmp and in a
private runtime folder, and a link to a folder) survive starts of the
program, with and without a runtime folder; the folder of a run that was
killed (kill -9) goes at the next start, and the log says so."""

import os
import random
import shutil
import string
import time

from varkel_e2e import E2EFailure, scenario


def fill(top):
    os.makedirs(os.path.join(top, "sub", "deeper"))
    with open(os.path.join(top, "beach.txt"), "w") as f:
        f.write("sand\n")
    with open(os.path.join(top, "sub", "deeper", "notes.txt"), "w") as f:
        f.write("notes\n")


def six():
    return "".join(random.choice(string.ascii_lowercase + string.digits) for _ in range(6))


def free_name(folder):
    while True:
        path = os.path.join(folder, "varkel-" + six())
        if not os.path.lexists(path):
            return path


@scenario
def main(v):
    hour_ago = time.time() - 3600
    made = []
    try:
        # In the real /tmp, as a user keeps them: old, new, and a link.
        in_tmp = [free_name("/tmp") for _ in range(2)]
        made += in_tmp
        for path in in_tmp:
            fill(path)
        os.utime(in_tmp[0], (hour_ago, hour_ago))
        os.makedirs(v.data("linked"))
        with open(v.data("linked", "keep.txt"), "w") as f:
            f.write("keep\n")
        link = free_name("/tmp")
        made.append(link)
        os.symlink(v.data("linked"), link)
        # In the private runtime folder, and one in the program's own folder
        # there that no run of the program made (it has no lock file).
        in_runtime = [os.path.join(v.runtime, "varkel-photos"), os.path.join(v.runtime, "varkel-backup"),
                      os.path.join(v.runtime, "varkel", "run-abc123")]
        for path in in_runtime:
            fill(path)
            os.utime(path, (hour_ago, hour_ago))
        os.chmod(os.path.join(v.runtime, "varkel"), 0o700)
        runtime_link = os.path.join(v.runtime, "varkel-lnk123")
        os.symlink(v.data("linked"), runtime_link)
        users = in_tmp + in_runtime + [link, runtime_link, v.data("linked", "keep.txt")]

        def all_there(when):
            for path in users:
                if not os.path.lexists(path):
                    raise E2EFailure("%s: the user's %s was removed" % (when, path))
            for path in in_tmp + in_runtime:
                for part in ("beach.txt", "sub/deeper/notes.txt"):
                    if not os.path.exists(os.path.join(path, part)):
                        raise E2EFailure("%s: %s lost %s" % (when, path, part))

        # Without a runtime folder the program's folders live in /tmp.
        v.extra_env.update({"XDG_RUNTIME_DIR": "", "TMPDIR": "/tmp"})
        v.start()
        all_there("a start without a runtime folder")
        v.exit_by_menu()
        all_there("after the first run")

        # With one: its folders live there. A run killed in the middle
        # leaves its folder; the next start removes it and nothing else.
        v.extra_env.update({"XDG_RUNTIME_DIR": v.runtime, "TMPDIR": v.root})
        parent = os.path.join(v.runtime, "varkel")

        def runs():
            return sorted(n for n in os.listdir(parent) if n.startswith("run-") and n != "run-abc123")

        v.start()
        v.wait(lambda: runs(), 30, "the run's folder in %s" % parent)
        killed = runs()
        all_there("a start with a runtime folder")
        v.kill()
        v.end_leftovers()
        v.start()
        v.wait_log("Removed 1 temporary folders")
        v.wait(lambda: not set(killed) & set(runs()), 30, "the killed run's folder to go")
        all_there("the start after a killed run")
        log = v.log()
        assert "Kept " + os.path.join(parent, "run-abc123") + " (it has no lock file)" in log, log[-2000:]
        v.exit_by_menu()
        all_there("the end")
    finally:
        for path in made:
            if os.path.islink(path):
                os.unlink(path)
            else:
                shutil.rmtree(path, ignore_errors=True)
