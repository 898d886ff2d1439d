#!/usr/bin/env bash
# `varkel-bench sizes TREE` (the total of the files below a folder, walked as
# the folder-size job walks) against `du -sb TREE`, both pinned to the same
# cores with taskset, warm cache: on every pinned core (`--threads N`) and on
# one (`--threads 1`; du has one thread either way). Before timing, the
# total must equal the sum of `find -type f` sizes (du also counts folders
# and links, so its total is larger). Prints the medians of interleaved
# rounds, CPU time (user + system) and peak memory (/usr/bin/time -v) of
# each with their ratios (varkel / du), and the load before and after.
#
#   bench/scripts/sizes_vs_du.sh [BUILD_DIR] [TREE] [ROUNDS] [CORES]
#
# TREE defaults to the unpacked kernel source under /work/bench-data,
# BUILD_DIR to build-release, CORES (a taskset list) to 0-5.
set -euo pipefail
BUILD=${1:-build-release}
TREE=${2:-/work/bench-data/linux-source-6.1}
ROUNDS=${3:-7}
CORES=${4:-0-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed (package time)" >&2; exit 1; }
NCORES=$(taskset -c "$CORES" nproc)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

run() { # command...; prints "wall cpu peak_kib"
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$OUT/v" "$@" > /dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -F': ' '
    /User time/ { u = $2 } /System time/ { k = $2 } /Maximum resident/ { m = $2 }
    END { printf "%.4f %.4f %d\n", e - s, u + k, m }' "$OUT/v"
}
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

ours=$("$BENCH" sizes "$TREE" 2> /dev/null | cut -f1 | cut -d' ' -f1)
want=$(find "$TREE" -type f -printf '%s\n' | awk '{s += $1} END {printf "%d", s}')
[[ $ours == "$want" ]] || { echo "total $ours differs from find -type f's $want" >&2; exit 1; }
echo "tree $TREE: $ours bytes in files, as find -type f sums them; cores $CORES ($NCORES), $ROUNDS rounds"
echo "load before: $(uptime)"
peer=(taskset -c "$CORES" du -sb "$TREE")
for threads in "$NCORES" 1; do
  mine=(taskset -c "$CORES" "$BENCH" sizes --threads "$threads" "$TREE")
  "${peer[@]}" > /dev/null; "${mine[@]}" > /dev/null 2>&1
  : > "$OUT/p"; : > "$OUT/o"
  for ((i = 0; i < ROUNDS; i++)); do
    if ((i % 2)); then
      run "${mine[@]}" >> "$OUT/o"; run "${peer[@]}" >> "$OUT/p"
    else
      run "${peer[@]}" >> "$OUT/p"; run "${mine[@]}" >> "$OUT/o"
    fi
  done
  pw=$(cut -d' ' -f1 "$OUT/p" | median); pc=$(cut -d' ' -f2 "$OUT/p" | median)
  pm=$(cut -d' ' -f3 "$OUT/p" | sort -g | tail -1)
  ow=$(cut -d' ' -f1 "$OUT/o" | median); oc=$(cut -d' ' -f2 "$OUT/o" | median)
  om=$(cut -d' ' -f3 "$OUT/o" | sort -g | tail -1)
  awk -v l="sizes, $threads threads" -v pw="$pw" -v pc="$pc" -v pm="$pm" -v ow="$ow" -v oc="$oc" \
      -v om="$om" 'BEGIN {
    printf "%-18s du -sb %6.3f s cpu %6.3f s %6.1f MiB | varkel %6.3f s cpu %6.3f s %6.1f MiB | ratio wall %.2f cpu %.2f\n",
      l, pw, pc, pm / 1024, ow, oc, om / 1024, ow / pw, oc / pc }'
done
echo "load after: $(uptime)"
