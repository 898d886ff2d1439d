"""Another process of the same user cannot look into the program or its
console host: neither attaches to them nor reads their memory, while it can
read an ordinary process of that user (the console's shell). The program
runs as the account nobody, as a user would run it, with a console open."""

import os
import subprocess
import sys

from varkel_e2e import E2EFailure, scenario

AS_NOBODY = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
NOBODY = 65534

# Run as nobody against one process: bit 1 when its memory could be opened,
# bit 2 when ptrace could attach to it.
PEEK = r"""
import ctypes, sys
pid = int(sys.argv[1])
bits = 0
try:
    open("/proc/%d/mem" % pid, "rb").close()
    bits |= 1
except OSError:
    pass
libc = ctypes.CDLL(None, use_errno=True)
libc.ptrace.restype = ctypes.c_long
# PTRACE_SEIZE asks what PTRACE_ATTACH asks without stopping the process;
# it is let go when this one ends.
if libc.ptrace(0x4206, pid, None, None) == 0:
    bits |= 2
sys.exit(bits)
"""


def peek(pid):
    return subprocess.run(AS_NOBODY + [sys.executable, "-c", PEEK, str(pid)]).returncode


def uid_of(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("Uid:"):
                return int(line.split()[1])
    return None


def children(pid, name=None):
    out = subprocess.run(["pgrep", "-P", str(pid)] + ([name] if name else []),
                         capture_output=True, text=True).stdout
    return [int(p) for p in out.split()]


@scenario
def main(v):
    if os.geteuid() != 0:
        print("needs root to run the program as another account: nothing to run")
        return
    # The account's own folders; the program's folder stays root's.
    os.chmod(v.root, 0o755)
    own = os.path.join(v.root, "nobody")
    for folder in ("", "home", "runtime", "tmp"):
        os.makedirs(os.path.join(own, folder), exist_ok=True)
        os.chown(os.path.join(own, folder), NOBODY, NOBODY)
        os.chmod(os.path.join(own, folder), 0o700)
    v.map_file = os.path.join(own, "widgets.txt")
    env = v.env()
    env.update({"HOME": os.path.join(own, "home"),
                "XDG_CONFIG_HOME": os.path.join(own, "home", ".config"),
                "XDG_RUNTIME_DIR": os.path.join(own, "runtime"),
                "TMPDIR": os.path.join(own, "tmp"),
                "VARKEL_WIDGET_MAP": v.map_file,
                "SHELL": "/bin/sh", "PS1": "e2e$ ", "ENV": ""})
    v.stdout = open(os.path.join(v.root, "stdout.txt"), "ab")
    v.proc = subprocess.Popen(AS_NOBODY + [v.program], cwd=own, env=env, stdout=v.stdout,
                              stderr=subprocess.STDOUT, start_new_session=True)
    v.wait_started()
    v.open_console()

    program = v.proc.pid
    hosts = children(program, "varkel-conhost")
    if len(hosts) != 1:
        raise E2EFailure("one console host was expected, found %s" % hosts)
    host = hosts[0]
    v.wait(lambda: children(host), 20, "the console's shell")
    shell = children(host)[0]
    for pid in (program, host, shell):
        assert uid_of(pid) == NOBODY, "process %d runs as %s" % (pid, uid_of(pid))

    # Kept out: the files of their /proc entries are root's (the folder
    # itself stays the account's), and the account's other process neither
    # opens their memory nor attaches to them.
    for name, pid in (("the program", program), ("the console host", host)):
        assert os.stat("/proc/%d/status" % pid).st_uid == 0, "%s is dumpable" % name
        bits = peek(pid)
        assert bits == 0, "%s: memory opened %s, attached %s" % (name, bits & 1, bits & 2)
    # What the same attempt does to an ordinary process of the account.
    assert os.stat("/proc/%d/status" % shell).st_uid == NOBODY
    assert peek(shell) == 3, "the shell could not be read: the attempt proves nothing"

    v.type("exit")
    v.key("Return")
    v.absent(kind="widget", name="CViewConsole", timeout=20)
    v.exit_by_menu()
