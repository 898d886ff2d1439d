"""The program as "cmake --install" lays it out, under a prefix with a space
in its name: the program in bin/, its helpers in libexec/varkel/, a desktop
entry, an icon and a metainfo file that their validators accept, and the
README, which Help > Documentation opens. The installed program starts,
runs its console from the installed helpers, and keeps its log and
settings in ~/.config/Varkel, never beside itself."""

import os
import shutil
import subprocess

from varkel_e2e import scenario


def install(v):
    prefix = v.data("install prefix")
    done = subprocess.run(["cmake", "--install", os.environ["VARKEL_BUILD_DIR"], "--prefix", prefix],
                          capture_output=True, text=True, timeout=300)
    assert done.returncode == 0, done.stdout + done.stderr
    return prefix


def validate(tool, *args):
    if shutil.which(tool) is None:
        print("no %s: not validated" % tool)
        return
    done = subprocess.run([tool, *args], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, (tool, done.stdout, done.stderr)


@scenario
def main(v):
    prefix = install(v)
    share = os.path.join(prefix, "share")
    for rel in ("bin/varkel", "libexec/varkel/varkel-filter-host", "libexec/varkel/varkel-conhost",
                "libexec/varkel/pd.so"):
        assert os.path.isfile(os.path.join(prefix, rel)), rel
    assert os.path.isfile(os.path.join(share, "icons/hicolor/scalable/apps/varkel.svg"))
    validate("desktop-file-validate", os.path.join(share, "applications/varkel.desktop"))
    validate("appstreamcli", "validate", "--no-net",
             os.path.join(share, "metainfo/org.varkel.Varkel.metainfo.xml"))

    readme = os.path.join(share, "doc", "varkel", "README.md")
    assert os.path.isfile(readme), "no README installed"

    # A stand-in opener that records its arguments, one per line.
    opener_dir = v.data("opener")
    os.makedirs(opener_dir)
    record = v.data("opened.txt")
    with open(os.path.join(opener_dir, "xdg-open"), "w") as f:
        f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%%s\\n' \"$a\"; done > '%s'\n" % record)
    os.chmod(os.path.join(opener_dir, "xdg-open"), 0o755)
    v.extra_env["PATH"] = opener_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")

    # The driver starts the program of its program folder: the installed one.
    bin_dir = os.path.join(prefix, "bin")
    v.program_dir = bin_dir
    v.start()

    # Help > Documentation hands the opener the installed README, the path
    # (blank and all) as its one argument.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    v.click(v.find(kind="action", contains="Documentation"))
    v.wait(lambda: os.path.isfile(record), 20, "the opener to be started")
    with open(record) as f:
        assert f.read().splitlines() == [readme], open(record).read()
    config = os.path.join(v.home, ".config", "Varkel")
    v.wait(lambda: os.path.isfile(os.path.join(config, "Varkel.log")), 30, "the log in ~/.config/Varkel")

    # The console host and its hook library come from libexec/varkel.
    v.open_console()

    v.exit_by_menu()
    assert os.path.isfile(os.path.join(config, "Varkel.ini")), os.listdir(config)
    assert sorted(os.listdir(bin_dir)) == ["varkel"], os.listdir(bin_dir)
