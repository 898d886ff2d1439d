#!/usr/bin/env bash
# Times how soon the find pane shows what a search finds, in the real
# window: from Enter in "Find what" to the first found row drawn and to the
# list's last change (an X11 probe, list_probe.c, samples the list's
# pixels about every millisecond), against the first and the last line of
# `rg -l -F -i` and the whole of the headless search (`varkel-bench search`,
# the search as the job runs it, and `varkel-bench job search`, the
# registry and search worker without a window) over the same tree, in the
# same run. The window's ratio is taken against the faster of the two.
# Each round also times the first search of a freshly started window (no
# search before it): from Enter to its first found row in the widget map.
#
#   bench/scripts/window_rows.sh [BUILD_DIR] [TREE] [WORD] [ROUNDS]
#
# BUILD_DIR: a Release build (app/varkel and bench/varkel-bench). TREE:
# default /work/bench-data/linux-source-6.1, unpacked there from
# /usr/src/linux-source-6.1.tar.xz when missing (a made-up tree of 20 000
# files stands in when neither is there, and the output says so).
set -euo pipefail
HERE=$(dirname "$(realpath "$0")")
. "$HERE/timing.sh"
BUILD=$(realpath "${1:-build-release}")
TREE=${2:-/work/bench-data/linux-source-6.1}
WORD=${3:-printk}
ROUNDS=${4:-3}
BENCH="$BUILD/bench/varkel-bench"
VARKEL="$BUILD/app/varkel"

if [[ ! -d $TREE ]]; then
  parent=$(dirname "$TREE")
  mkdir -p "$parent"
  if [[ -f /usr/src/linux-source-6.1.tar.xz && $(basename "$TREE") == linux-source-6.1 ]]; then
    # Unpacked under another name first: a run stopped half-way leaves no
    # tree that looks whole.
    rm -rf "$parent/unpacking"
    mkdir "$parent/unpacking"
    tar -C "$parent/unpacking" -xf /usr/src/linux-source-6.1.tar.xz
    mv "$parent/unpacking/linux-source-6.1" "$TREE"
    rm -rf "$parent/unpacking"
  else
    make_tree "$TREE" 20000 4096 100
    WORD=quetzalcoatl
    echo "no kernel tree: a made-up tree of 20 000 files of 4 KiB stands in"
  fi
fi
TREE=$(realpath "$TREE")

PROBE_DIR=$(mktemp -d)
trap 'rm -rf "$PROBE_DIR"' EXIT
cc -O2 -o "$PROBE_DIR/list_probe" "$HERE/list_probe.c" -lX11

window_rows() { # [fresh] prints "first-row-s last-change-s end-seen-s rows-found samples"
  VARKEL_BIN="$VARKEL" PROBE="$PROBE_DIR/list_probe" PYTHONPATH="$HERE/../../tests/e2e" \
    PYTHONDONTWRITEBYTECODE=1 python3 - "$TREE" "$WORD" "${1:-}" <<'PY'
import os, re, subprocess, sys, time
from varkel_e2e import Varkel
tree, word, fresh = sys.argv[1], sys.argv[2], sys.argv[3] == "fresh"
v = Varkel("window-rows-bench")
try:
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    panel = v.go_to_folder(tree, timeout=120)
    row_h = v.find(kind="row", within=panel).h
    for _ in range(3):
        v.click(v.find(kind="widget", name="AutoHide288"))
        if v.query(kind="widget", name="1015"):
            break
        time.sleep(1)
    def ended():
        button = v.query(kind="widget", cls="QPushButton", name="1006")
        return bool(button) and button[0].text == "&Find All"
    if fresh:
        # The first search of a fresh window: the list is not there before
        # it, so no probe can sit on it; its first found row is read from
        # the widget map, which the window rewrites as it changes.
        v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), word)
        time.sleep(1.0)
        start = time.monotonic()
        v.xdotool("key", "Return")
        def first_row():
            listing = v.query(kind="widget", name="1040")
            return listing and any(r.text.split(" | ")[0] != ".." for r in v.query(kind="row", within=listing[0]))
        v.wait(first_row, 3600, "the first found row")
        first = time.monotonic() - start
        v.wait(ended, 3600, "the search to end")
        end_seen = time.monotonic() - start
        count = v.find(kind="widget", name="FoundCount").text
        found = re.search(r"(\d+)", count)
        print("%.3f %.3f %.3f %s 0" % (first, end_seen, end_seen, found.group(1) if found else "?"))
        sys.exit(0)
    # A first search that finds nothing shows the (empty) list where the
    # rows will come.
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), "zq9xv7nothing")
    v.key("Return")
    v.find(kind="widget", name="1040", timeout=600)
    v.wait(lambda: ended() and v.find(kind="widget", name="FoundCount").text == "Files found: 0",
           600, "the empty search to end")
    v.fill(v.find(kind="widget", cls="QComboBox", name="1015"), word)
    time.sleep(1.0)
    listing = v.find(kind="widget", name="1040")
    header = [n for n in v.query(within=listing) if n.cls == "CHeaderCtrlVrk"]
    top = (header[0].y + header[0].h) if header else listing.y + row_h
    # Below the parent row: where the first found row is drawn.
    y = top + row_h
    h = listing.y + listing.h - y
    stop = os.path.join(v.root, "probe-stop")
    probe = subprocess.Popen([os.environ["PROBE"], str(listing.x), str(y), str(listing.w), str(h), stop],
                             env=v.env(), stdout=subprocess.PIPE, text=True)
    assert probe.stdout.readline().strip() == "ready"
    start = time.monotonic()
    v.xdotool("key", "Return")
    v.wait(lambda: not ended(), 60, "the search to run")
    v.wait(ended, 3600, "the search to end")
    end_seen = time.monotonic() - start
    time.sleep(1.5)  # anything the list still draws after the end
    open(stop, "w").close()
    first, last, samples = probe.stdout.readline().split()
    count = v.find(kind="widget", name="FoundCount").text
    found = re.search(r"(\d+)", count)
    print("%.3f %.3f %.3f %s %s" % (float(first) - start, float(last) - start, end_seen,
                                    found.group(1) if found else "?", samples))
finally:
    v.close()
PY
}

rg_lines() { # prints "first-line-s last-line-s lines"
  python3 - "$TREE" "$WORD" <<'PY'
import subprocess, sys, time
tree, word = sys.argv[1], sys.argv[2]
start = time.monotonic()
p = subprocess.Popen(["rg", "-l", "-F", "-i", "--no-ignore", "--hidden", "-a", word, tree],
                     stdout=subprocess.PIPE, bufsize=0)
first = last = None
n = 0
for line in p.stdout:
    at = time.monotonic() - start
    first = at if first is None else first
    last = at
    n += 1
p.wait()
print("%.3f %.3f %d" % (first or -1, last or -1, n))
PY
}

wf=() wl=() we=() rf=() rl=() jb=() sb=() ff=()
for ((i = 0; i < ROUNDS; i++)); do
  read -r f l e rows samples <<< "$(window_rows fresh)"
  ff+=("$f")
  echo "round $((i + 1)): fresh window's first search: first row $f s, end seen $e s ($rows files)"
  read -r f l e rows samples <<< "$(window_rows)"
  wf+=("$f"); wl+=("$l"); we+=("$e")
  read -r a b lines <<< "$(rg_lines)"
  rf+=("$a"); rl+=("$b")
  jb+=("$(timed warm "$TREE" "$BENCH" job search "$WORD" "$TREE")")
  sb+=("$(timed warm "$TREE" "$BENCH" search "$WORD" "$TREE")")
  echo "round $((i + 1)): window first row $f s, last change $l s, end seen $e s ($rows files, $samples samples);" \
    "rg first line $a s, last $b s ($lines files); headless job ${jb[-1]} s, headless search ${sb[-1]} s"
done
read -r wfb wfm <<< "$(stats "${wf[@]}")"
read -r ffb ffm <<< "$(stats "${ff[@]}")"
read -r wlb wlm <<< "$(stats "${wl[@]}")"
read -r rfb rfm <<< "$(stats "${rf[@]}")"
read -r rlb rlm <<< "$(stats "${rl[@]}")"
read -r jbb jbm <<< "$(stats "${jb[@]}")"
read -r sbb sbm <<< "$(stats "${sb[@]}")"
# The faster headless figure is the one the window is held to.
if awk -v a="$sbb" -v b="$jbb" 'BEGIN{exit !(a < b)}'; then hb=$sbb hm=$sbm; else hb=$jbb hm=$jbm; fi
printf 'window first row   best %7.3f s median %7.3f s | rg -l first line best %7.3f s median %7.3f s\n' \
  "$wfb" "$wfm" "$rfb" "$rfm"
printf 'fresh window first row (first search, read from the widget map) best %7.3f s median %7.3f s\n' \
  "$ffb" "$ffm"
printf 'window last change best %7.3f s median %7.3f s | rg -l last line  best %7.3f s median %7.3f s\n' \
  "$wlb" "$wlm" "$rlb" "$rlm"
printf 'headless job       best %7.3f s median %7.3f s | headless search best %7.3f s median %7.3f s\n' \
  "$jbb" "$jbm" "$sbb" "$sbm"
printf 'window/headless    best %.2f median %.2f | window/rg best %.2f median %.2f\n' \
  "$(awk -v a="$wlb" -v b="$hb" 'BEGIN{print a/b}')" "$(awk -v a="$wlm" -v b="$hm" 'BEGIN{print a/b}')" \
  "$(awk -v a="$wlb" -v b="$rlb" 'BEGIN{print a/b}')" "$(awk -v a="$wlm" -v b="$rlm" 'BEGIN{print a/b}')"
