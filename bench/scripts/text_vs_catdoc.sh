#!/usr/bin/env bash
# Times `varkel-bench text` against catdoc and catppt (package catdoc, a
# bench peer, not a CI dependency) on the same Word, RTF and PowerPoint
# files of about MEGABYTES each, written by `varkel-bench makedocs`. Each
# round runs both tools on each file in turn on a warm cache, as whole
# processes, with their text to /dev/null; the best of the rounds is
# printed as MB/s of input with the ratio (ours / peer time; below 1 means
# faster).
#
#   bench/scripts/text_vs_catdoc.sh [BUILD_DIR] [WORK_DIR] [MEGABYTES] [ROUNDS]
set -euo pipefail
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-text-bench}
MB=${3:-10}
ROUNDS=${4:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
for tool in catdoc catppt; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install catdoc)" >&2; exit 1; }
done
mkdir -p "$WORK"
"$BENCH" makedocs "$WORK" "$MB"

best() { # command... ; prints the best wall time of ROUNDS runs in seconds
  local best="" t start end
  for ((r = 0; r < ROUNDS; r++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}

printf '%-10s %10s %12s %12s %8s\n' file MB "ours MB/s" "peer MB/s" ratio
for kind in doc rtf ppt; do
  file="$WORK/bench.$kind"
  peer=catdoc
  [[ $kind == ppt ]] && peer=catppt
  size=$(stat -c %s "$file")
  ours=$(best "$BENCH" text "$file")
  theirs=$(best "$peer" -d cp1251 "$file")
  printf '%-10s %10.1f %12.1f %12.1f %8.2f\n' "bench.$kind" "$(echo "$size / 1000000" | bc -l)" \
    "$(echo "$size / 1000000 / $ours" | bc -l)" "$(echo "$size / 1000000 / $theirs" | bc -l)" \
    "$(echo "$ours / $theirs" | bc -l)"
done
