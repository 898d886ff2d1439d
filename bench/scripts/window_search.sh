#!/usr/bin/env bash
# Times the search a user runs from the window (a folder in the path bar, a
# word in the search box, Enter; the clock runs from Enter until the find
# pane's last row is shown and the search has ended) against
# `varkel-bench search` and `rg -l -F -i` of the same word over the same
# tree, in the same run. While the window searches, a click on the other
# panel is sent and the time until the window answers it is printed, beside
# the same click with nothing running (what the driver itself takes).
#
#   bench/scripts/window_search.sh [BUILD_DIR] [WORK_DIR] [WORD] [ROUNDS]
#
# BUILD_DIR: a Release build (app/varkel and bench/varkel-bench). The tree
# is the unpacked linux-source-6.1 (/usr/src/linux-source-6.1.tar.xz, from
# the Debian package of that name) kept in WORK_DIR (default
# /work/tmp/varkel-window-bench, never inside the repository); without the
# package a made-up tree of 20 000 files stands in and the output says so.
set -euo pipefail
HERE=$(dirname "$(realpath "$0")")
. "$HERE/timing.sh"
BUILD=$(realpath "${1:-build-release}")
WORK=${2:-/work/tmp/varkel-window-bench}
WORD=${3:-quetzalcoatl}
ROUNDS=${4:-3}
BENCH="$BUILD/bench/varkel-bench"
VARKEL="$BUILD/app/varkel"
mkdir -p "$WORK"
WORK=$(realpath "$WORK")

TREE="$WORK/linux-source-6.1"
if [[ ! -d $TREE ]]; then
  if [[ -f /usr/src/linux-source-6.1.tar.xz ]]; then
    # Unpacked under another name first: a run stopped half-way leaves
    # no tree that looks whole.
    rm -rf "$WORK/unpacking"
    mkdir "$WORK/unpacking"
    tar -C "$WORK/unpacking" -xf /usr/src/linux-source-6.1.tar.xz
    mv "$WORK/unpacking/linux-source-6.1" "$TREE"
    rm -rf "$WORK/unpacking"
  else
    TREE="$WORK/made-up"
    [[ -d $TREE/d099 ]] || make_tree "$TREE" 20000 4096 100
    echo "linux-source-6.1 is not installed: a made-up tree of 20 000 files of 4 KiB stands in"
  fi
fi

window_search() { # prints "seconds-to-last-row click-answer-ms rows"
  VARKEL_BIN="$VARKEL" PYTHONPATH="$HERE/../../tests/e2e" PYTHONDONTWRITEBYTECODE=1 \
    python3 - "$TREE" "$WORD" <<'PY'
import sys, time
from varkel_e2e import Varkel
tree, word = sys.argv[1], sys.argv[2]
v = Varkel("window-bench")
try:
    v.start()
    v.resize(1300, 950)
    v.open_file_manager()
    v.go_to_folder(tree, timeout=120)
    # The same click with nothing running first: what the driver's own
    # steps cost, to set beside the answer during the search.
    def click_answer(panel):
        before = time.monotonic()
        v.click(panel)
        v.wait(lambda: any(n.has("F") for n in v.query(within=panel)), 60,
               "the click to be answered")
        return (time.monotonic() - before) * 1000
    panels = v.panels()
    idle = click_answer(panels[-1])
    click_answer(panels[0])
    search = v.find(kind="widget", cls="QComboBox", name="32775")
    v.fill(v.find(kind="widget", cls="QLineEdit", within=search), word)
    def running():
        button = v.query(kind="widget", cls="QPushButton", name="1006")
        return bool(v.query(kind="widget", cls="QProgressBar", name="1041")) or \
            (bool(button) and button[0].text == "Stop")
    def ended():
        button = v.query(kind="widget", cls="QPushButton", name="1006")
        return bool(button) and button[0].text == "&Find All" and \
            not v.query(kind="widget", cls="QProgressBar", name="1041")
    # The job logs its times when it ends: a search over before it was
    # seen running is told from one not yet started by that line.
    jobs_ended = v.log().count("Sort/display Time")
    def job_logged_end():
        return v.log().count("Sort/display Time") > jobs_ended
    start = time.monotonic()
    v.key("Return")
    # Running first, so that the end is not taken from the state before
    # the search began. The find pane's list is looked for only after the
    # end: it is made when the first rows come.
    v.wait(lambda: running() or job_logged_end(), 60, "the search to run")
    v.wait(ended, 3600, "the search to end")
    seconds = time.monotonic() - start
    v.find(kind="widget", name="1040", timeout=60)
    time.sleep(0.5)  # the last rows reach the list after the end is shown
    rows = len(v.query(kind="row", within=v.find(kind="widget", name="1040")))
    # The same search again, and a click on the other panel while it runs:
    # the time until the widget map (rewritten by the GUI thread) shows
    # that panel focused. The click folds the find pane away.
    answer = -1.0
    v.click(v.find(kind="widget", cls="QPushButton", name="1006"))
    try:
        v.wait(running, 5, "the search to run")
        answer = click_answer(v.panels()[-1])
    except Exception as e:
        print("the click was not timed: %s" % e, file=sys.stderr)
    print("%.3f %.0f %.0f %d" % (seconds, answer, idle, rows))
finally:
    v.close()
PY
}

w=() b=() r=() clicks=() idles=()
for ((i = 0; i < ROUNDS; i++)); do
  read -r secs click idle rows <<< "$(window_search)"
  w+=("$secs"); clicks+=("$click"); idles+=("$idle")
  b+=("$(timed warm "$TREE" "$BENCH" search "$WORD" "$TREE")")
  if command -v rg > /dev/null; then r+=("$(timed warm "$TREE" rg -l -F -i "$WORD" "$TREE")"); fi
done
read -r wb wm <<< "$(stats "${w[@]}")"
read -r bb bm <<< "$(stats "${b[@]}")"
printf 'window (Enter to last row)   best %7.3f s median %7.3f s (rows shown: %s)\n' "$wb" "$wm" "$rows"
printf 'click on the other panel answered in %s ms while searching, %s ms with nothing running\n' "${clicks[*]}" "${idles[*]}"
printf 'varkel-bench search          best %7.3f s median %7.3f s | window ratio best %.2f median %.2f\n' \
  "$bb" "$bm" "$(awk -v a="$wb" -v b="$bb" 'BEGIN{print a/b}')" "$(awk -v a="$wm" -v b="$bm" 'BEGIN{print a/b}')"
if ((${#r[@]})); then
  read -r rb rm <<< "$(stats "${r[@]}")"
  printf 'rg -l -F -i                  best %7.3f s median %7.3f s | window ratio best %.2f median %.2f\n' \
    "$rb" "$rm" "$(awk -v a="$wb" -v b="$rb" 'BEGIN{print a/b}')" "$(awk -v a="$wm" -v b="$rm" 'BEGIN{print a/b}')"
else
  echo "rg is not installed (ripgrep): its figure is missing"
fi
