#!/usr/bin/env bash
# Times `varkel-bench search WORD TREE` against `rg -F -i -l` on the same
# tree, on all threads and on one (`--threads 1` against `rg -j1`), warm
# cache. The first run of each checks that both found the same set of
# files; then each round runs both in turn (alternating which goes first)
# and the best and median of each are printed with their ratio
# (varkel / rg) and the peak resident memory of each tool's last run.
# Last, the whole-process time of `varkel-bench selftest` (the cost of a
# start that does nothing), best and median of 20.
#
#   bench/scripts/search_vs_rg.sh [BUILD_DIR] [TREE] [WORD] [ROUNDS]
#
# TREE defaults to the unpacked kernel source (package linux-source-6.1)
# under /work/bench-data; BUILD_DIR to build-release.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build-release}
TREE=${2:-/work/bench-data/linux-source-6.1}
WORD=${3:-kmalloc_array}
ROUNDS=${4:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
command -v rg > /dev/null || { echo "rg is not installed (package ripgrep)" >&2; exit 1; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

peak_kb() { # command... ; prints the peak resident memory in KiB
  /usr/bin/time -f %M -o "$OUT/rss" "$@" > /dev/null 2>&1 || true
  cat "$OUT/rss"
}

for mode in all one; do
  if [[ $mode == all ]]; then
    peer=(rg -F -i -l --no-ignore --hidden -a "$WORD" "$TREE")
    ours=("$BENCH" search "$WORD" "$TREE")
  else
    peer=(rg -j1 -F -i -l --no-ignore --hidden -a "$WORD" "$TREE")
    ours=("$BENCH" search --threads 1 "$WORD" "$TREE")
  fi
  "${peer[@]}" | sort > "$OUT/rg.txt" || true
  "${ours[@]}" 2> /dev/null | sort > "$OUT/vk.txt"
  if ! cmp -s "$OUT/rg.txt" "$OUT/vk.txt"; then
    echo "found sets differ ($mode threads):" >&2
    diff "$OUT/rg.txt" "$OUT/vk.txt" | head -20 >&2
    exit 1
  fi
  p=() v=()
  for ((i = 0; i < ROUNDS; i++)); do
    if ((i % 2)); then
      v+=("$(time_of "${ours[@]}")"); p+=("$(time_of "${peer[@]}")")
    else
      p+=("$(time_of "${peer[@]}")"); v+=("$(time_of "${ours[@]}")")
    fi
  done
  read -r pb pm <<< "$(stats "${p[@]}")"
  read -r vb vm <<< "$(stats "${v[@]}")"
  prss=$(peak_kb "${peer[@]}")
  vrss=$(peak_kb "${ours[@]}")
  awk -v l="search $mode threads ($(wc -l < "$OUT/vk.txt") found)" -v pb="$pb" -v pm="$pm" \
      -v vb="$vb" -v vm="$vm" -v pr="$prss" -v vr="$vrss" 'BEGIN {
    printf "%-32s rg best %6.3f s median %6.3f s peak %6.1f MiB | varkel best %6.3f s median %6.3f s peak %6.1f MiB | ratio best %.2f median %.2f\n",
      l, pb, pm, pr / 1024, vb, vm, vr / 1024, vb / pb, vm / pm }'
done

s=()
for ((i = 0; i < 20; i++)); do s+=("$(time_of "$BENCH" selftest)"); done
read -r sb sm <<< "$(stats "${s[@]}")"
awk -v b="$sb" -v m="$sm" 'BEGIN { printf "selftest whole process          best %.1f ms median %.1f ms\n", b * 1000, m * 1000 }'
