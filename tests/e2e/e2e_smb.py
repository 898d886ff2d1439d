"""A Samba server (smbd) of a scenario's own on 127.0.0.1: a private
configuration and state folder, a free port, one guest share that guests
may write to. smbd starts helper processes that outlive it, so it runs as the
first process of a private PID namespace, and stop() kills that namespace."""

import os
import signal
import socket
import subprocess
import time


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _accepts(port):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


class SmbServer:
    def __init__(self, root, share="pub", others=()):
        """`root` is a new folder inside the scenario's own (v.root);
        `others` names more guest shares, only read."""
        self.root = root
        self.share = share
        self.others = list(others)
        self.folder = os.path.join(root, "data", share)
        os.makedirs(self.folder)
        for other in self.others:
            os.makedirs(self.other_folder(other))
        self.state = os.path.join(root, "state")
        for sub in ("private", "lock", "cache", "pid", "ncalrpc", "var"):
            os.makedirs(os.path.join(self.state, sub), mode=0o700)
        # Guests are "nobody": the share and every folder above it up to the
        # scenario's own folder must let them through, and the share let
        # them write.
        for folder in (os.path.dirname(root), root, os.path.dirname(self.folder)):
            os.chmod(folder, 0o755)
        os.chmod(self.folder, 0o777)
        self.port = _free_port()
        self.process = None

    def other_folder(self, share):
        return os.path.join(self.root, "data", share)

    def start(self):
        conf = os.path.join(self.state, "smb.conf")
        with open(conf, "w") as f:
            f.write("""[global]
  smb ports = %(port)d
  interfaces = 127.0.0.1
  bind interfaces only = yes
  disable netbios = yes
  server role = standalone server
  workgroup = VARKELTEST
  map to guest = Bad User
  passdb backend = tdbsam:%(state)s/private/passdb.tdb
  private dir = %(state)s/private
  lock directory = %(state)s/lock
  state directory = %(state)s/var
  cache directory = %(state)s/cache
  pid directory = %(state)s/pid
  ncalrpc dir = %(state)s/ncalrpc
  log file = %(state)s/smbd.log
  load printers = no
  printcap name = /dev/null
  disable spoolss = yes
[%(share)s]
  path = %(folder)s
  read only = no
  guest ok = yes
  directory mask = 0777
  create mask = 0666
""" % {"port": self.port, "state": self.state, "share": self.share, "folder": self.folder})
            for other in self.others:
                f.write("[%s]\n  path = %s\n  read only = yes\n  guest ok = yes\n"
                        % (other, self.other_folder(other)))
        log = open(os.path.join(self.state, "smbd.log"), "ab")
        self.process = subprocess.Popen(
            ["/usr/bin/unshare", "--fork", "--pid", "--kill-child", "/usr/sbin/smbd",
             "--foreground", "--no-process-group", "--debug-stdout", "-s", conf],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        deadline = time.monotonic() + 20
        while not _accepts(self.port):
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("smbd did not start: " + self.log())
            time.sleep(0.05)
        return self

    def address(self, rel=""):
        return "smb://127.0.0.1:%d/%s/%s" % (self.port, self.share, rel)

    def server_address(self):
        return "smb://127.0.0.1:%d" % self.port

    def log(self):
        try:
            with open(os.path.join(self.state, "smbd.log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def stop(self):
        if self.process and self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()
        self.process = None
