"""Replace All in the find pane's "Replace in Files" style: with nothing to
find it says so; otherwise every file of the walk is read in its own
encoding and the ones holding a match are rewritten with their line ends
(UTF-8, UTF-16, a code page, CRLF); a binary file and a read-only file are
left alone and named in the summary, a symlink to a file outside the folder
is never followed, the changed files are in the results list, and "Undo
all" shows its progress and puts every file back byte for byte, with its modification time. A second Replace All is stopped
from its progress window while files are being written: those are
finished, the summary says it stopped, and the others are untouched."""

import os
import subprocess

from menus import open_replace_in_files, show_find_pane
from varkel_e2e import scenario

# Holds the program's worker threads when they rename a file over one of
# that name ("*": any), until the release file exists: the scenario looks at
# the progress window for as long as it needs.
HOLD_RENAME = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

int renameat(int fromFolder, const char* from, int toFolder, const char* to)
{
    static int (*next)(int, const char*, int, const char*);
    if (!next)
        next = (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    const char* name = getenv("REPLACE_HOLD_NAME");
    const char* release = getenv("REPLACE_HOLD_RELEASE");
    const char* base = strrchr(to, '/');
    base = base ? base + 1 : to;
    struct stat st;
    const struct timespec pause = {0, 20 * 1000 * 1000};
    if (name && release && gettid() != getpid() && (strcmp(name, "*") == 0 || strcmp(base, name) == 0))
        while (stat(release, &st) != 0)
            nanosleep(&pause, 0);
    return next(fromFolder, from, toFolder, to);
}
"""

FILES = {
    "plain.txt": "one quokka\nQuokka two, quokkas\n".encode(),
    "crlf.txt": "quokka\r\nline two quokka\r\n".encode(),
    "utf16.txt": "\ufeffquokka in UTF-16\r\n".encode("utf-16-le"),
    "cp1251.txt": "Привет, quokka!\r\n".encode("cp1251"),
    "sub/deep.txt": "deep quokka\n".encode(),
    "binary.bin": b"quokka\0\1\2 binary\n",
    "read-only.txt": b"read-only quokka\n",
}
EXPECTED = {
    "plain.txt": "one wombat\nwombat two, wombats\n".encode(),
    "crlf.txt": "wombat\r\nline two wombat\r\n".encode(),
    "utf16.txt": "\ufeffwombat in UTF-16\r\n".encode("utf-16-le"),
    "cp1251.txt": "Привет, wombat!\r\n".encode("cp1251"),
    "sub/deep.txt": "deep wombat\n".encode(),
}
# More files than the replace has threads: a stopped run leaves some.
for i in range(40):
    FILES["many/f%02d.txt" % i] = b"quokka %d\n" % i
    EXPECTED["many/f%02d.txt" % i] = b"wombat %d\n" % i
CHANGED = len(EXPECTED)
CHANGED_MATCHES = 8 + 40
OLD_NS = 1_000_000_000 * 10**9 + 123456789


def read(path):
    with open(path, "rb") as f:
        return f.read()


def make_fixture(folder, outside):
    os.makedirs(os.path.join(folder, "sub"))
    os.makedirs(os.path.join(folder, "many"))
    for rel, data in FILES.items():
        with open(os.path.join(folder, rel), "wb") as f:
            f.write(data)
    os.chmod(os.path.join(folder, "read-only.txt"), 0o444)
    # Files last changed long ago, each at its own time.
    for i, rel in enumerate(sorted(FILES)):
        os.utime(os.path.join(folder, rel), ns=(OLD_NS + i, OLD_NS + i * 1000003))
    os.makedirs(outside)
    with open(os.path.join(outside, "target.txt"), "wb") as f:
        f.write(b"outside quokka\n")
    os.symlink(os.path.join(outside, "target.txt"), os.path.join(folder, "link.txt"))


def close_box(v, box):
    """OK in the message box (the keyboard may not be with it: no window
    manager gives it the focus)."""
    v.click(v.find(kind="widget", cls="QPushButton", within=box, contains="OK"))
    v.absent(kind="window", cls="QMessageBox")


def replace_all(v, pane_control="7"):
    button = v.find(kind="widget", cls="QPushButton", name=pane_control)
    v.click(button)


@scenario
def main(v):
    # In the home folder: a Replace All anywhere else asks first.
    folder = os.path.join(v.home, "docs")
    outside = v.data("outside")
    make_fixture(folder, outside)
    shim_source = os.path.join(v.root, "hold_rename.c")
    shim = os.path.join(v.root, "hold_rename.so")
    with open(shim_source, "w") as f:
        f.write(HOLD_RENAME)
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", shim, shim_source, "-ldl"], check=True)
    release = os.path.join(v.root, "release-rename")
    v.extra_env.update({
        "LD_PRELOAD": shim,
        "REPLACE_HOLD_NAME": "*",
        "REPLACE_HOLD_RELEASE": release,
        # The sanitized build wants its runtime first among the libraries.
        "ASAN_OPTIONS": "detect_leaks=0:abort_on_error=1:quarantine_size_mb=64:verify_asan_link_order=0",
    })
    # The first run is not held.
    open(release, "w").close()

    v.start()
    v.resize(1300, 950)
    open_replace_in_files(v, folder)
    v.find(kind="widget", name="7")
    v.find(kind="widget", name="8", text="&Skip File")
    # Nothing to find: said, and nothing is touched.
    replace_all(v)
    close_box(v, v.message_box(contains="nothing was replaced"))
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "quokka")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1027"), "wombat")
    look_in = v.find(kind="widget", cls="QComboBox", name="1017")
    assert look_in.text.rstrip("/") == folder, look_in.text

    # Replace All: the summary counts the matches and names what it left.
    replace_all(v)
    box = v.message_box(contains="matches replaced in %d files" % CHANGED, timeout=60)
    v.picture(save_as="replace-in-files-summary")
    summary = " ".join(n.text for n in v.query(kind="widget", within=box))
    assert "%d matches replaced in %d files; 2 files skipped" % (CHANGED_MATCHES, CHANGED) in summary, summary
    assert "binary.bin: a binary file" in summary, summary
    assert "read-only.txt: a read-only file" in summary, summary
    for rel, data in EXPECTED.items():
        assert read(os.path.join(folder, rel)) == data, (rel, read(os.path.join(folder, rel)))
    assert read(os.path.join(folder, "binary.bin")) == FILES["binary.bin"]
    assert read(os.path.join(folder, "read-only.txt")) == FILES["read-only.txt"]
    assert read(os.path.join(outside, "target.txt")) == b"outside quokka\n", "the link was followed"
    assert os.path.islink(os.path.join(folder, "link.txt"))
    # No temporary file is left beside the files.
    assert sorted(os.listdir(folder)) == sorted(["binary.bin", "cp1251.txt", "crlf.txt", "link.txt", "many",
                                                "plain.txt", "read-only.txt", "sub", "utf16.txt"]), \
        os.listdir(folder)
    assert len(os.listdir(os.path.join(folder, "many"))) == 40
    # The previous bytes wait in the user's cache folder, for the user alone.
    cache = os.path.join(v.home, ".cache", "Varkel")
    kept = [os.path.join(d, f) for d, _, fs in os.walk(cache) for f in fs]
    assert len(kept) == CHANGED, kept
    assert all(os.stat(k).st_mode & 0o777 == 0o600 for k in kept), kept

    # Undo all: it shows that it works (its progress window with a bar and
    # the button, disabled) while it puts the files back, held here; then
    # every file is as it was, and the kept bytes are gone.
    os.unlink(release)
    v.click(v.find(kind="widget", cls="QPushButton", text="Undo all", within=box))
    undoing = v.find(kind="window", name="ReplaceUndoProgress", timeout=60)
    v.find(kind="widget", cls="QProgressBar", within=undoing)
    working = v.find(kind="widget", cls="QPushButton", name="UndoAllWorking", within=undoing)
    assert working.has("D"), "the Undo all button is usable while it works"
    if v.query(kind="widget", name="7"):
        assert v.find(kind="widget", name="7").has("D"), "Replace All is usable while undoing"
    v.picture(save_as="replace-in-files-undoing")
    open(release, "w").close()
    v.absent(kind="window", name="ReplaceUndoProgress", timeout=60)
    undone = v.message_box(contains="%d files put back" % CHANGED)
    for i, (rel, data) in enumerate(sorted(FILES.items())):
        path = os.path.join(folder, rel)
        assert read(path) == data, (rel, read(path))
        assert os.stat(path).st_mtime_ns == OLD_NS + i * 1000003, (rel, os.stat(path).st_mtime_ns)
    close_box(v, undone)
    assert not [f for _, _, fs in os.walk(cache) for f in fs], "undo copies left behind"

    # The second run is held as it writes its first files: the progress
    # window shows, and Stop ends the run once the files being written are
    # done.
    os.unlink(release)
    replace_all(v)
    progress = v.find(kind="window", name="ReplaceProgress", timeout=60)
    v.find(kind="widget", within=progress, contains="Files done:")
    v.picture(save_as="replace-in-files-progress")
    v.click(v.find(kind="widget", cls="QPushButton", text="Stop", within=progress))
    # The window goes once the program took the Stop: only then are the
    # held files let go, or a busy machine could finish them all first.
    v.absent(kind="window", name="ReplaceProgress", timeout=60)
    open(release, "w").close()
    box = v.message_box(contains="Stopped:", timeout=60)
    untouched = [rel for rel in EXPECTED if read(os.path.join(folder, rel)) == FILES[rel]]
    done = [rel for rel in EXPECTED if read(os.path.join(folder, rel)) == EXPECTED[rel]]
    assert untouched, "a stopped run went on to every file"
    assert done, "the files being written were not finished"
    assert len(untouched) + len(done) == len(EXPECTED), "a file was left half replaced"
    close_box(v, box)

    # The changed files are the results list's rows (shown in "Find In Files").
    v.click(v.find(kind="widget", name="33434"))
    try:
        caption = v.find(kind="widget", name="ResultsCaption", timeout=5)
    except AssertionError:
        caption = show_find_pane(v, "ResultsCaption")
    if not v.query(kind="widget", name="1040"):
        v.click(caption)
    results = v.find(kind="widget", name="1040")
    changed = sorted(rel.rsplit("/", 1)[-1] for rel in done)
    v.find(kind="row", within=results, contains=changed[0], timeout=30)
    # The list shows as many rows as fit; the count names them all.
    shown = sorted(cells[0] for _, cells in v.rows(results) if cells[0] != "..")
    assert shown and set(shown) <= set(changed), (shown, changed)
    v.find(kind="widget", name="FoundCount", text="Files changed: %d" % len(changed))
