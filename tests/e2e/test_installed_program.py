"""The program as "cmake --install" lays it out, under a prefix with a space
in its name: the program in bin/, its helpers in libexec/varkel/, a desktop
entry, an icon and a metainfo file that their validators accept, and the
README, which Help > Documentation opens in the program's own viewer. The
README's install step names the build ./run.sh makes. The installed program
starts, runs its console from the installed helpers, and keeps its log and
settings in ~/.config/Varkel, never beside itself."""

import os
import re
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


def readme_installs_run_sh_build():
    """The folder the README's install step installs is the one ./run.sh
    builds."""
    top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    with open(os.path.join(top, "run.sh")) as f:
        built = re.findall(r"cmake -S \. -B (\S+)", f.read())
    with open(os.path.join(top, "README.md")) as f:
        installed = re.findall(r"cmake --install (\S+)", f.read())
    assert built and installed, (built, installed)
    assert set(installed) == {built[0]}, "README installs %s, ./run.sh builds %s" % (installed, built)


@scenario
def main(v):
    readme_installs_run_sh_build()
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

    # The driver starts the program of its program folder: the installed one.
    bin_dir = os.path.join(prefix, "bin")
    v.program_dir = bin_dir
    v.start()

    # Help > Documentation opens the installed README in the program's own
    # viewer, in front.
    bar = v.find(kind="widget", cls="QMenuBar")
    v.click(v.find(kind="action", text="Help", within=bar))
    v.click(v.find(kind="action", contains="Documentation"))
    v.wait(lambda: any(t.has("A") and "README.md" in t.text for t in v.query(kind="tab")), 30,
           "the README's tab in front")
    with open(readme) as f:
        first = f.readline().strip()
    v.find(kind="widget", name="textView", contains=first, timeout=30)
    assert "Help > Documentation: nothing opened" not in v.log()
    v.picture(save_as="installed-documentation")
    config = os.path.join(v.home, ".config", "Varkel")
    v.wait(lambda: os.path.isfile(os.path.join(config, "Varkel.log")), 30, "the log in ~/.config/Varkel")

    # The console host and its hook library come from libexec/varkel.
    v.open_console()

    v.exit_by_menu()
    assert os.path.isfile(os.path.join(config, "Varkel.ini")), os.listdir(config)
    assert sorted(os.listdir(bin_dir)) == ["varkel"], os.listdir(bin_dir)
