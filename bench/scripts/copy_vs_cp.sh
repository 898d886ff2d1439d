#!/usr/bin/env bash
# Times `varkel-bench copy` against `cp -a` on the same file system: one
# 2 GiB file and 100 000 files of 4 KiB in 100 folders. Each round runs both
# tools in turn (alternating which goes first) on a warm cache, after a
# sync, into fresh target folders; the best and the median of the rounds
# are printed with their ratio.
#
#   bench/scripts/copy_vs_cp.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-copy-bench, never inside the repository)
# keeps the fixtures between runs; it needs about 5 GiB.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-copy-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
source "$(dirname "$(realpath "$0")")/timing.sh"
mkdir -p "$WORK"
cd "$WORK"

if [[ ! -f big/big.bin ]]; then
  mkdir -p big
  head -c 2G /dev/urandom > big/big.bin
fi
if [[ ! -d small/d099 ]]; then
  python3 - <<'PY'
import os
data = os.urandom(4096)
for d in range(100):
    folder = 'small/d%03d' % d
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        with open('%s/f%04d.bin' % (folder, f), 'wb') as out:
            out.write(data)
PY
fi

run_cp() { cp -a "$1" out-cp/; }
run_vk() { "$BENCH" copy out-vk "$1"; }

for case in big/big.bin small; do
  # The first round checks that both tools made the same tree.
  rm -rf out-cp out-vk
  mkdir out-cp out-vk
  run_cp "$case" && run_vk "$case" > /dev/null 2>&1
  diff -rq out-cp out-vk > /dev/null || { echo "outputs differ for $case" >&2; exit 1; }
  cp_times=() vk_times=()
  for ((i = 0; i < ROUNDS; i++)); do
    # Each run starts from the same state (targets removed and flushed);
    # the order alternates, since a run right after another pays for the
    # memory the first one left dirty or cached.
    for tool in $( ((i % 2)) && echo "vk cp" || echo "cp vk"); do
      rm -rf out-cp out-vk
      mkdir out-cp out-vk
      if [[ $tool == cp ]]; then
        sync; cp_times+=("$(time_of run_cp "$case")")
      else
        sync; vk_times+=("$(time_of run_vk "$case")")
      fi
    done
  done
  rm -rf out-cp out-vk
  read -r cp_best cp_median <<< "$(stats "${cp_times[@]}")"
  read -r vk_best vk_median <<< "$(stats "${vk_times[@]}")"
  printf '%-12s cp -a best %6.3f s median %6.3f s | varkel best %6.3f s median %6.3f s | ratio best %.2f median %.2f\n' \
    "$case" "$cp_best" "$cp_median" "$vk_best" "$vk_median" \
    "$(awk -v a="$vk_best" -v b="$cp_best" 'BEGIN { print a / b }')" \
    "$(awk -v a="$vk_median" -v b="$cp_median" 'BEGIN { print a / b }')"
done
