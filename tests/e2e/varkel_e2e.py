"""The end-to-end driver: starts the real program on a private X server and
drives it as a user would, with X events from xdotool.

A scenario is a small script:

    from varkel_e2e import scenario

    @scenario
    def main(v):
        v.start()
        v.key("ctrl+e")
        v.find(kind="window", text="Files Explorer")

Each run gets a fresh program folder (the program's binary and its filter
host linked into it, so that Varkel.ini and Varkel.log start empty), a fresh HOME and runtime folder
and its own Xvfb. What the program shows is read three ways: the widget map
(the program writes, when VARKEL_WIDGET_MAP names a file, one line per visible
widget with its place, state and text, like an accessibility tree), pictures
of the screen, and the files the program writes. A failed scenario leaves its
last picture, the map and the log in the build's test-artifacts folder.

Environment: VARKEL_BIN (the program), VARKEL_TEST_ARTIFACTS (where failure
pictures go); both are set by ctest.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SCREEN = (1400, 1000)
DEFAULT_TIMEOUT = 15.0
# Every wait polls for its condition; its bound only guards against a
# scenario that would never end. Scenarios give the bounds an idle machine
# needs, and these are stretched so that a loaded machine, a sanitized build
# and a busy X server fail nothing that works.
TIMEOUT_SCALE = 4
# A scenario that runs longer than this has hung.
SCENARIO_LIMIT = 420
# Every process a run starts carries this variable (naming the run's
# folder): whatever the program left behind is found and ended by it.
RUN_MARKER = "VARKEL_E2E_RUN"
# The account run_as_nobody starts the program as.
NOBODY, NOGROUP = 65534, 65534


class E2EFailure(AssertionError):
    pass


class Node:
    """One line of the widget map."""

    def __init__(self, line):
        parts = line.rstrip("\n").split("\t")
        while len(parts) < 7:
            parts.append("")
        self.depth = int(parts[0])
        self.kind = parts[1]
        self.cls = parts[2]
        self.name = parts[3]
        x, y, w, h = (int(n) for n in parts[4].split(","))
        self.x, self.y, self.w, self.h = x, y, w, h
        self.flags = parts[5]
        self.text = parts[6].replace("\\n", "\n")
        self.parent = None
        self.key = ()

    @property
    def center(self):
        return (self.x + self.w // 2, self.y + self.h // 2)

    def has(self, flag):
        return flag in self.flags

    def ancestors(self):
        node = self.parent
        while node is not None:
            yield node
            node = node.parent

    def __repr__(self):
        return "<%s %s %r %d,%d %dx%d [%s] %r>" % (
            self.kind, self.cls, self.name, self.x, self.y, self.w, self.h, self.flags, self.text[:60])


def parse_map(text):
    nodes, stack = [], []
    seen = {}
    # The map ends its lines with "\n" alone: shown text may hold other
    # characters that splitlines() would take for line ends (form feed,
    # file separators, U+2028 in a hex view or a file's text).
    for line in text.split("\n"):
        if not line.strip():
            continue
        node = Node(line)
        while stack and stack[-1].depth >= node.depth:
            stack.pop()
        node.parent = stack[-1] if stack else None
        # A node's key names it across pictures while it moves or resizes:
        # its parent's key, its class and name, and how many siblings of
        # the same class and name come before it.
        parent_key = node.parent.key if node.parent is not None else ()
        count_key = (parent_key, node.kind, node.cls, node.name)
        index = seen.get(count_key, 0)
        seen[count_key] = index + 1
        node.key = parent_key + ((node.kind, node.cls, node.name, index),)
        stack.append(node)
        nodes.append(node)
    return nodes


class Link:
    """A symbolic link in a tree that make_tree builds."""

    def __init__(self, target):
        self.target = target


def make_tree(base, tree):
    """Makes the files and folders of a dict under base: a str or bytes
    value is a file's content, a dict a folder, a Link a symbolic link.
    Answers base."""
    os.makedirs(base, exist_ok=True)
    for name, value in tree.items():
        path = os.path.join(base.encode() if isinstance(name, bytes) else base, name)
        if isinstance(value, dict):
            make_tree(path, value)
        elif isinstance(value, Link):
            os.symlink(value.target, path)
        else:
            with open(path, "wb") as f:
                f.write(value.encode() if isinstance(value, str) else value)
    return base


class Picture:
    """A screen picture as RGB rows (from a binary PPM)."""

    def __init__(self, ppm):
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos:pos + 1].isspace():
                pos += 1
            if ppm[pos:pos + 1] == b"#":
                pos = ppm.index(b"\n", pos) + 1
                continue
            end = pos
            while not ppm[end:end + 1].isspace():
                end += 1
            fields.append(ppm[pos:end])
            pos = end
        if fields[0] != b"P6" or int(fields[3]) != 255:
            raise E2EFailure("unexpected picture format")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.data = ppm[pos + 1:]
        if len(self.data) < self.width * self.height * 3:
            raise E2EFailure("the screen picture was cut short (%d bytes)" % len(self.data))

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def colours(self, x, y, w, h, step=1):
        """The count of each colour in a region."""
        counts = {}
        x0, y0 = max(0, x), max(0, y)
        x1, y1 = min(self.width, x + w), min(self.height, y + h)
        for yy in range(y0, y1, step):
            row = (yy * self.width) * 3
            for xx in range(x0, x1, step):
                i = row + xx * 3
                c = self.data[i:i + 3]
                counts[c] = counts.get(c, 0) + 1
        return counts

    def is_blank(self, x, y, w, h):
        """Whether a region is all one colour."""
        return len(self.colours(x, y, w, h, step=2)) <= 1

    def share_of(self, x, y, w, h, predicate):
        counts = self.colours(x, y, w, h, step=2)
        total = sum(counts.values()) or 1
        return sum(n for c, n in counts.items() if predicate(tuple(c))) / total


def _free_display():
    """Starts Xvfb on a display it picks itself (no race between parallel
    scenarios) and answers (process, display name)."""
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN,
         "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True)
    os.close(write_fd)
    number = b""
    deadline = time.monotonic() + 20 * TIMEOUT_SCALE
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        chunk = os.read(read_fd, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_fd)
    if not number.strip():
        proc.kill()
        raise E2EFailure("Xvfb did not start")
    return proc, ":" + number.decode().strip()


class Varkel:
    """One run of the program on its own X server."""

    def __init__(self, name, keep_folder=None):
        self.name = name
        self.bin = os.environ.get("VARKEL_BIN")
        if not self.bin or not os.path.exists(self.bin):
            raise E2EFailure("VARKEL_BIN does not name the program: %r" % self.bin)
        self.root = keep_folder or tempfile.mkdtemp(prefix="varkel-e2e-")
        self.program_dir = os.path.join(self.root, "program")
        self.home = os.path.join(self.root, "home")
        self.runtime = os.path.join(self.root, "runtime")
        for folder in (self.program_dir, self.home, self.runtime):
            os.makedirs(folder, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.map_file = os.path.join(self.root, "widgets.txt")
        # Variables a scenario sets for the program's next start.
        self.extra_env = {}
        # What the program is started through (run_as_nobody sets it).
        self.launcher = []
        self.proc = None
        self.xvfb, self.display = _free_display()
        self._link_program()

    # ----- the program ---------------------------------------------------------

    def _link_program(self):
        # The program and the helper programs it runs from its own folder.
        for name in ("varkel", "varkel-filter-host", "varkel-conhost", "pd.so"):
            source = self.bin if name == "varkel" else os.path.join(os.path.dirname(self.bin), name)
            target = os.path.join(self.program_dir, name)
            if os.path.exists(target) or not os.path.exists(source):
                continue
            try:
                os.link(source, target)
            except OSError:
                shutil.copy2(source, target)

    @property
    def program(self):
        return os.path.join(self.program_dir, "varkel")

    def in_mount_namespace(self, setup):
        """Makes start() run the program in a private mount namespace of its
        own, after the shell commands SETUP ran there (as root, or as the root
        of a user namespace): small or read-only file systems the program
        meets as a user's disks. False when the machine gives no namespace
        (the scenario then skips). Call before start(); the scenario looks
        at what lies inside through inside()."""
        flags = "-m" if os.geteuid() == 0 else "-rm"
        if subprocess.run(["unshare", flags, "true"], capture_output=True).returncode != 0:
            print("no private mount namespace here: skipped")
            return False
        commands = os.path.join(self.root, "mounts.sh")
        with open(commands, "w") as f:
            f.write("set -e\n" + setup + "\n")
        real = os.path.join(self.program_dir, "varkel-real")
        os.rename(self.program, real)
        with open(self.program, "w") as f:
            f.write('#!/bin/sh\nexec unshare %s --propagation private sh -c \'. "$0" && exec "$@"\' '
                    '"%s" "%s" "$@"\n' % (flags, commands, real))
        os.chmod(self.program, 0o755)
        return True

    def inside(self, path):
        """A path as the running program sees it in its mount namespace."""
        return "/proc/%d/root%s" % (self.proc.pid, path)

    def env(self):
        env = dict(os.environ)
        env.update({
            RUN_MARKER: self.root,
            "DISPLAY": self.display,
            "HOME": self.home,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": self.root,
            "QT_QPA_PLATFORM": "xcb",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
            "VARKEL_WIDGET_MAP": self.map_file,
            # The program's leaks at exit are the unit tests' business; here
            # a report would only hide what the scenario checks.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64",
        })
        env.pop("WAYLAND_DISPLAY", None)
        env.update(self.extra_env)
        return env

    def hold_opening(self, name, main_thread=False):
        """Makes the program's worker threads (and with main_thread its main
        thread too) wait when they open a file of that name, until the
        function returned is called: a scenario looks at a job running, or at
        start-up, for as long as it needs, whatever the machine's speed.
        Call before start()."""
        release = os.path.join(self.root, "release-" + name)
        if main_thread:
            self.extra_env["VARKEL_E2E_HOLD_MAIN"] = "1"
        self.extra_env.update({
            "LD_PRELOAD": os.environ["VARKEL_HOLD_OPEN"],
            "VARKEL_E2E_HOLD_NAME": name,
            "VARKEL_E2E_HOLD_RELEASE": release,
            # The sanitized build wants its runtime first among the libraries.
            "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64:verify_asan_link_order=0",
        })
        return lambda: open(release, "w").close()

    def start(self, *args, wait_window=True):
        if os.path.exists(self.map_file):
            os.unlink(self.map_file)
        self.stdout = open(os.path.join(self.root, "stdout.txt"), "ab")
        self.proc = subprocess.Popen([*self.launcher, self.program, *args], cwd=self.program_dir, env=self.env(),
                                     stdout=self.stdout, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        if wait_window:
            self.wait_started()
        return self

    def wait_started(self):
        """Waits for the main window and the last run's tabs, which it
        reopens shortly after it shows (a two-panel window over "/" on a
        first start). A window opened before them would end up behind
        them, wherever the machine is slow enough."""
        window = self.find(kind="window", name="CMainFrame", timeout=60)
        self.mouse_move(*window.center)
        self.focus_window()
        self.find(kind="tab", timeout=60)
        time.sleep(0.3)

    def run_as_nobody(self):
        """The program's next starts run as the account nobody, which owns
        the run's folder (its settings, home and the data made so far): a
        file or folder the scenario makes later, or gives back to root, is
        what nobody may not read (root reads everything)."""
        os.chmod(self.root, 0o755)
        for folder, dirs, files in os.walk(self.root):
            os.lchown(folder, NOBODY, NOGROUP)
            for name in dirs + files:
                path = os.path.join(folder, name)
                # The program's binaries are links to the build's own files.
                if os.lstat(path).st_nlink == 1 or name in dirs:
                    os.lchown(path, NOBODY, NOGROUP)
        self.launcher = ["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOGROUP, "--clear-groups", "--"]

    def restart(self, *args):
        """Ends the program as a user does (File > Exit) and starts it again
        over the same program folder, settings and home."""
        self.exit_by_menu()
        return self.start(*args)

    def exit_by_menu(self):
        bar = self.find(kind="widget", cls="QMenuBar")
        self.click(self.find(kind="action", text="File", within=bar))
        self.click(self.find(kind="action", text="Exit", where=lambda n: n.parent is not None and n.parent.cls == "QMenu"))
        status = self.wait_exit()
        if status != 0:
            raise E2EFailure("the program ended with status %s" % status)
        return status

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        try:
            return self.proc.wait(timeout=timeout * TIMEOUT_SCALE)
        except subprocess.TimeoutExpired:
            raise E2EFailure("the program did not end within %.0f s" % (timeout * TIMEOUT_SCALE))

    def kill(self):
        if self.proc is not None and self.proc.poll() is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait()

    def leftover_processes(self):
        """The processes of this run still alive (the program's children
        included), by the marker in their environment."""
        found = []
        marker = ("%s=%s" % (RUN_MARKER, self.root)).encode() + b"\0"
        for entry in os.listdir("/proc"):
            if not entry.isdigit() or int(entry) == os.getpid():
                continue
            try:
                with open("/proc/%s/environ" % entry, "rb") as f:
                    if marker in f.read():
                        found.append(int(entry))
            except OSError:
                pass
        return found

    def end_leftovers(self):
        """Ends every process of this run; answers the ones it had to end."""
        ended = []
        for _ in range(20):
            pids = self.leftover_processes()
            if not pids:
                break
            for pid in pids:
                try:
                    os.kill(pid, signal.SIGKILL)
                    if pid not in ended:
                        ended.append(pid)
                except ProcessLookupError:
                    pass
            time.sleep(0.05)
        return ended

    def close(self, keep=False):
        self.kill()
        self.end_leftovers()
        if self.xvfb.poll() is None:
            os.killpg(self.xvfb.pid, signal.SIGKILL)
            self.xvfb.wait()
        if not keep:
            shutil.rmtree(self.root, ignore_errors=True)

    # ----- the test's own files ------------------------------------------------

    def data(self, *parts):
        """A path in the run's data folder, where scenarios make their
        fixtures (it goes with the run)."""
        return os.path.join(self.root, "data", *parts)

    # ----- files the program writes --------------------------------------------

    def path(self, *parts):
        return os.path.join(self.program_dir, *parts)

    def text_file(self, *parts):
        """A file the program wrote, as text: its log and settings are
        UTF-16 with a byte-order mark, other files UTF-8."""
        try:
            with open(self.path(*parts), "rb") as f:
                return decode_text(f.read())
        except FileNotFoundError:
            return ""

    def log(self):
        return self.text_file("Varkel.log")

    def settings(self):
        return self.text_file("Varkel.ini")

    def unnamed_files(self, folder):
        """The sizes of the files the program writes in FOLDER that have no
        name yet (a new file takes its name only once whole)."""
        sizes = []
        fds = "/proc/%d/fd" % self.proc.pid
        for fd in os.listdir(fds):
            try:
                target = os.readlink(os.path.join(fds, fd))
                if target.startswith(folder.rstrip("/") + "/#") and target.endswith(" (deleted)"):
                    sizes.append(os.stat(os.path.join(fds, fd)).st_size)
            except OSError:
                pass
        return sizes

    def wait_log(self, text, timeout=DEFAULT_TIMEOUT):
        return self.wait(lambda: text in self.log(), timeout, "the log to say %r" % text)

    # ----- what the program shows ----------------------------------------------

    def widgets(self):
        try:
            with open(self.map_file, encoding="utf-8", errors="replace") as f:
                return parse_map(f.read())
        except FileNotFoundError:
            return []

    def query(self, kind=None, cls=None, name=None, text=None, contains=None, within=None, where=None):
        """The nodes of the current map that match every condition given."""
        found = []
        for node in self.widgets():
            if kind is not None and node.kind != kind:
                continue
            if cls is not None and node.cls != cls:
                continue
            if name is not None and node.name != name:
                continue
            if text is not None and node.text != text:
                continue
            if contains is not None and contains not in node.text:
                continue
            if within is not None and not any(_same(a, within) for a in node.ancestors()):
                continue
            if where is not None and not where(node):
                continue
            found.append(node)
        return found

    def find(self, timeout=DEFAULT_TIMEOUT, **conditions):
        """The first node matching, waiting until one shows."""
        result = []

        def seen():
            result[:] = self.query(**conditions)
            return bool(result)

        self.wait(seen, timeout, "a widget with %r" % conditions)
        return result[0]

    def absent(self, timeout=DEFAULT_TIMEOUT, **conditions):
        self.wait(lambda: not self.query(**conditions), timeout, "no widget with %r" % conditions)

    def wait(self, predicate, timeout, what):
        deadline = time.monotonic() + timeout * TIMEOUT_SCALE
        while True:
            if self.proc is not None and self.proc.poll() is not None and not getattr(self, "_exit_ok", False):
                raise E2EFailure("the program ended (status %s) while waiting for %s" % (self.proc.returncode, what))
            value = predicate()
            if value:
                return value
            if time.monotonic() > deadline:
                raise E2EFailure("timed out after %.0f s waiting for %s" % (timeout * TIMEOUT_SCALE, what))
            time.sleep(0.1)

    def rows(self, within, timeout=DEFAULT_TIMEOUT, **conditions):
        """The visible rows of an item view (a node), each as its list of
        cell texts; waits until the conditions (query arguments) hold for
        at least one row when any are given."""
        if conditions:
            self.find(timeout=timeout, kind="row", within=within, **conditions)
        return [(n, n.text.split(" | ")) for n in self.query(kind="row", within=within)]

    def message_box(self, contains=None, timeout=DEFAULT_TIMEOUT):
        """The message box that shows (with the text when given)."""
        box = self.find(timeout=timeout, kind="window", cls="QMessageBox")
        if contains is not None:
            self.find(timeout=timeout, kind="widget", within=box, contains=contains)
        return box

    def picture(self, save_as=None):
        # A capture cut short (the disk full, the X server busy) is taken
        # again rather than read past its end.
        for _ in range(3):
            ppm = subprocess.run(["import", "-display", self.display, "-window", "root", "-depth", "8",
                                  "ppm:-"], check=True, capture_output=True).stdout
            if len(ppm) >= SCREEN[0] * SCREEN[1] * 3:
                break
        if save_as:
            self.save_picture(save_as, ppm)
        return Picture(ppm)

    def save_picture(self, name, ppm=None):
        folder = artifacts_folder()
        path = os.path.join(folder, "e2e-%s.png" % name)
        if ppm is None:
            subprocess.run(["import", "-display", self.display, "-window", "root", path], check=False,
                           capture_output=True)
        else:
            subprocess.run(["convert", "ppm:-", path], input=ppm, check=False, capture_output=True)
        return path

    # ----- the main road -------------------------------------------------------

    def open_file_manager(self, timeout=30):
        """Ctrl+E, as a user opens a two-panel window; waits until both its
        panels list their folders and answers the panels (left first)."""
        before = len(self.query(kind="widget", cls="QMdiSubWindow"))
        self.key("ctrl+e")
        self.wait(lambda: len(self.query(kind="widget", cls="QMdiSubWindow")) > before, timeout,
                  "a new two-panel window")
        self.wait(lambda: len([p for p in self.panels() if self.query(kind="row", within=p)]) >= 2,
                  timeout, "both panels to list their folders")
        return self.panels()

    def open_console(self, timeout=30):
        """View > Console; waits until its shell's prompt is painted and
        answers the console's widget, focused by a click."""
        bar = self.find(kind="widget", cls="QMenuBar")
        self.click(self.find(kind="action", text="View", within=bar))
        self.click(self.find(kind="action", text="Console"))
        # On the screen: the pane is made before it slides out.
        console = self.find(kind="widget", name="CViewConsole",
                            where=lambda n: n.w > 200 and n.x >= 0 and n.y >= 0, timeout=timeout)
        self.click(console)
        self.wait(lambda: not self.picture().is_blank(console.x, console.y, console.w, 40), timeout,
                  "the prompt painted")
        return console

    def panels(self):
        """The file panels shown, left to right."""
        return sorted(self.query(kind="widget", name="CViewPicturesList"), key=lambda n: n.x)

    def shown_panels(self):
        """The two panels of the window in front, left first. The panels of
        hidden tabs have no size, or keep it off the screen."""
        return [p for p in self.panels() if p.w > 100 and p.h > 100 and p.x >= 0 and p.y >= 0]

    def open_two_folders(self, left, right, timeout=30):
        """Ctrl+E, then the right panel lists `right` and the left one `left`
        (active). Answers the two panels, left first."""
        self.open_file_manager(timeout)
        self.wait(lambda: len(self.shown_panels()) == 2, timeout, "the new window's two panels")
        # On a busy machine the focus may still move back to the panel that
        # listed last, after the click gave it to the other one: the folder
        # typed then goes to the wrong panel, and both are set again.
        for attempt in range(3):
            for column, folder in ((1, right), (0, left)):
                if self.panel_lists(self.shown_panels()[column], folder):
                    continue
                # The path bar sends the panel that has the focus: the click
                # must have given it before the folder is typed.
                self.click(self.find(kind="row", within=self.shown_panels()[column], timeout=timeout))
                self.wait(lambda: self.query(within=self.shown_panels()[column], where=lambda n: n.has("F")),
                          timeout, "the clicked panel to take the focus")
                self.go_to_folder(folder, timeout)
            panels = self.shown_panels()
            if self.panel_lists(panels[1], right) and self.panel_lists(panels[0], left):
                break
        return self.shown_panels()

    def panel_lists(self, panel, folder):
        """Whether the panel's rows are those of FOLDER (its window's title
        names the active panel's folder only)."""
        names = set(os.listdir(folder))
        rows = [r.text.split(" | ")[0] for r in self.query(kind="row", within=panel)]
        if not names:
            return rows == [".."]
        return bool(rows) and all(r == ".." or r in names for r in rows) and any(r in names for r in rows)

    def go_to_folder(self, folder, timeout=30):
        """Types a folder into the path bar and presses Enter: the active
        panel lists it. Answers that panel once its window is titled so."""
        path = self.find(kind="widget", cls="QComboBox", name="32882")
        self.fill(self.find(kind="widget", cls="QLineEdit", within=path), folder)
        self.key("Return")
        want = folder.rstrip("/")
        window = self.find(timeout=timeout, kind="widget", cls="QMdiSubWindow",
                           where=lambda n: n.text.rstrip("/") == want)
        names = set(os.listdir(folder))
        if not names:
            # Only the way up: the listing of the empty folder has ended.
            return self.find(timeout=timeout, kind="widget", name="CViewPicturesList", within=window,
                             where=lambda p: [r.text.split(" | ")[0]
                                              for r in self.query(kind="row", within=p)] == [".."])

        def lists_folder(panel):
            rows = self.query(kind="row", within=panel)
            return any(r.text.split(" | ")[0] in names for r in rows)

        return self.find(timeout=timeout, kind="widget", name="CViewPicturesList", within=window,
                         where=lists_folder)

    # ----- input ---------------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=self.env(), capture_output=True)

    def window_id(self, title="Varkel"):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title], env=self.env(),
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def resize(self, width, height):
        """Sizes the main window as a window manager would."""
        wid = self.window_id()
        if wid:
            self.xdotool("windowsize", "--sync", wid, str(width), str(height))
            time.sleep(0.3)

    def focus_window(self, title="Varkel"):
        """Gives the keyboard to the window whose title matches (a pattern):
        without a window manager a click does not move it."""
        wid = self.window_id(title)
        if wid:
            self.xdotool("windowfocus", "--sync", wid)

    def mouse_move(self, x, y):
        # A synchronous move to where the pointer already is waits for a
        # motion that never comes (until xdotool gives up, seconds later).
        where = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.env(),
                               capture_output=True, text=True).stdout
        fields = dict(line.split("=", 1) for line in where.split() if "=" in line)
        if fields.get("X") == str(x) and fields.get("Y") == str(y):
            return
        self.xdotool("mousemove", "--sync", str(x), str(y))

    def click(self, target, button=1, double=False, offset=None):
        """Clicks a node (its centre, or offset from its top left) or a point."""
        if isinstance(target, Node):
            x, y = target.center if offset is None else (target.x + offset[0], target.y + offset[1])
        else:
            x, y = target
        self.mouse_move(x, y)
        args = ["click"]
        if double:
            args += ["--repeat", "2", "--delay", "80"]
        self.xdotool(*args, str(button))
        time.sleep(0.15)

    def key(self, *keys):
        for k in keys:
            self.xdotool("key", "--delay", "40", k)
        time.sleep(0.15)

    def fill(self, target, text, timeout=DEFAULT_TIMEOUT):
        """Clicks a field, selects what it holds and types the text over it;
        waits until the field has the focus before typing and shows the
        text after."""
        def same(node):
            return _same(node, target)

        def shown():
            # A field that completes folder names may show more than was typed.
            return any(same(n) and n.text.startswith(text) for n in self.widgets())

        # A window that is still settling (a listing ending, a pane sliding)
        # may take the keys between the click and the typing: the field is
        # filled again until it shows the text.
        for attempt in range(3):
            self.click(target)
            try:
                self.find(timeout=5, where=lambda n: same(n) and n.has("F"))
            except E2EFailure:
                self.click(target)
                self.find(timeout=timeout, where=lambda n: same(n) and n.has("F"))
            self.key("ctrl+a")
            self.type(text)
            try:
                return self.wait(shown, timeout if attempt == 2 else 10, "the field to show %r" % text)
            except E2EFailure:
                if attempt == 2:
                    raise

    def answer_file_dialog(self, path, timeout=DEFAULT_TIMEOUT, **gone):
        """Fills the file dialog's name field with PATH and presses Enter;
        waits until the dialog (a window with the conditions GONE, a file
        dialog by default) goes. The field completes names as they are typed:
        an Enter that came while its list of completions was up only closed
        the list, and Enter is pressed again on the dialog still shown."""
        gone = gone or {"kind": "window", "cls": "QFileDialog"}
        dialog = self.find(**gone)
        self.fill(self.find(kind="widget", cls="QLineEdit", name="fileNameEdit", within=dialog), path)
        for attempt in range(3):
            self.key("Return")
            try:
                return self.wait(lambda: not self.query(**gone), timeout if attempt == 2 else 5,
                                 "no widget with %r" % gone)
            except E2EFailure:
                if attempt == 2:
                    raise

    def type(self, text):
        self.xdotool("type", "--delay", "20", text)
        time.sleep(0.15)


def decode_text(data):
    for bom, codec in ((b"\xff\xfe", "utf-16-le"), (b"\xfe\xff", "utf-16-be"), (b"\xef\xbb\xbf", "utf-8")):
        if data.startswith(bom):
            return data[len(bom):].decode(codec, "replace")
    if len(data) >= 2 and data[1:2] == b"\0":
        return data.decode("utf-16-le", "replace")
    return data.decode("utf-8", "replace")


def _same(a, b):
    return a.key == b.key


def artifacts_folder():
    folder = os.environ.get("VARKEL_TEST_ARTIFACTS") or os.path.join(os.getcwd(), "test-artifacts")
    os.makedirs(folder, exist_ok=True)
    return folder


def scenario(function):
    """Runs a scenario function with a fresh program run; on failure keeps
    the last picture, the widget map and the log, and exits with status 1."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    if name.startswith("test_"):
        name = name[len("test_"):]
    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(E2EFailure("scenario time limit")))
    signal.alarm(SCENARIO_LIMIT)
    v = Varkel(name)
    status = 0
    try:
        function(v)
        if not v.running():
            left = v.end_leftovers()
            if left:
                raise E2EFailure("the program left processes behind: %s" % left)
        print("PASS", name)
    except BaseException:
        status = 1
        traceback.print_exc()
        try:
            print("picture:", v.save_picture(name + "-failed"))
            shutil.copy(v.map_file, os.path.join(artifacts_folder(), "e2e-%s-failed-widgets.txt" % name))
        except Exception:
            pass
        print("----- log tail -----")
        print(v.log()[-3000:])
        try:
            with open(os.path.join(v.root, "stdout.txt"), errors="replace") as f:
                print("----- program output tail -----")
                print(f.read()[-3000:])
        except OSError:
            pass
    finally:
        signal.alarm(0)
        v.close()
    sys.exit(status)
    return function
