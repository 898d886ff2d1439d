"""What another user of the machine plants is not taken. The program in a
folder open to everybody (a shared tools folder) keeps its settings in the
user's own config folder and never reads the Varkel.ini the other user put
beside it; back in a folder of the user's own, that Varkel.ini, still the
other user's, is refused too, with a line in the log, and replaced by the
user's own at exit. The console starts although the other user made the
runtime folder a scheme of user ids would fall back on, and nothing of
theirs is touched."""

import os
import subprocess

from varkel_e2e import decode_text, scenario

PLANTED = "/planted/by-another-user.prj"
AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]


def as_nobody(*command):
    subprocess.run(AS_NOBODY + list(command), check=True)


def read_text(path):
    try:
        with open(path, "rb") as f:
            return decode_text(f.read())
    except FileNotFoundError:
        return ""


@scenario
def main(v):
    if os.geteuid() != 0:
        print("needs root to act as another user: nothing to run")
        return
    # The other user reaches the run's folders.
    os.chmod(v.root, 0o755)
    config = os.path.join(v.home, ".config", "Varkel")
    planted_ini = v.path("Varkel.ini")

    # 1. A tools folder open to everybody, with the other user's settings.
    os.chmod(v.program_dir, 0o1777)
    as_nobody("sh", "-c", 'printf "PROJECT=%s\\n[]=\\n" "$1" > "$2"', "sh", PLANTED, planted_ini)
    planted = open(planted_ini).read()
    assert os.stat(planted_ini).st_uid != 0, "the planted file is the other user's"

    v.start()
    v.wait(lambda: "is not used for settings" in read_text(os.path.join(config, "Varkel.log")), 30,
           "the log in the user's own folder to say the program's folder is passed over")
    log = read_text(os.path.join(config, "Varkel.log"))
    assert "The program's folder %s is not used for settings (others may write it (mode 1777))" % \
        v.program_dir in log, log[-2000:]
    v.exit_by_menu()
    saved = read_text(os.path.join(config, "Varkel.ini"))
    assert saved, "the settings were saved in the user's own folder"
    assert "by-another-user" not in saved, "the planted settings were read"
    assert open(planted_ini).read() == planted, "the planted file was changed"
    assert not os.path.exists(v.path("Varkel.log")), "the program wrote into the shared folder"
    assert os.stat(config).st_mode & 0o777 == 0o700

    # 2. The program's folder is the user's own again; the other user's
    # Varkel.ini is still in it. The console's fallback runtime folder (no
    # runtime folder given) is made first by the other user.
    os.chmod(v.program_dir, 0o755)
    shared_tmp = os.path.join(v.root, "tmp")
    os.makedirs(shared_tmp)
    os.chmod(shared_tmp, 0o1777)
    squatted = os.path.join(shared_tmp, "varkel-0")
    as_nobody("mkdir", "-m", "777", squatted)
    v.extra_env.update({"TMPDIR": shared_tmp, "XDG_RUNTIME_DIR": "",
                        "SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    v.start()
    v.wait_log("Settings file %s not read (owned by user id 65534): the defaults are used"
               % planted_ini, 30)

    v.open_console()
    out = os.path.join(v.home, "console.txt")
    v.type("echo started-$((6*7)) > %s" % out)
    v.key("Return")
    v.wait(lambda: os.path.exists(out) and open(out).read().strip() == "started-42", 30,
           "the console's shell to run the line")
    assert os.listdir(squatted) == [], "something was made in the other user's folder"
    v.exit_by_menu()
    # The user's own settings replaced the other user's file.
    assert os.stat(planted_ini).st_uid == 0
    assert "by-another-user" not in v.settings()
