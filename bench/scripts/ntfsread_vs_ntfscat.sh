#!/usr/bin/env bash
# Times `varkel-bench ntfsread` (a stream's runs ordered and planned by a
# files set, read through the block cache by the NTFS data stream) against
# `ntfscat` of the same file, for a 1 GiB fragmented file (a run per
# 256 KiB) and a 1 GiB compressed file (units of text, random bytes and
# zeros), on an image made by mkntfs and the tests' fixture tool (nothing is
# mounted). Each round runs both in turn, warm (the image in the page cache)
# and cold (the image's pages dropped first); the best and the median of the
# rounds are printed with their ratio. Both outputs are first checked equal.
#
#   bench/scripts/ntfsread_vs_ntfscat.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-ntfsread-bench, never inside the
# repository) keeps the image between runs; it needs about 2 GiB.
set -euo pipefail
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-ntfsread-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
FIXTURE=$(realpath "$BUILD/tests/sources/ntfs/ntfs_fixture_tool")
source "$(dirname "$(realpath "$0")")/timing.sh"
mkdir -p "$WORK"
cd "$WORK"

IMAGE=files1g.img
if [[ ! -f $IMAGE.done ]]; then
  rm -f "$IMAGE"
  truncate -s 4G "$IMAGE"
  mkntfs -F -f -Q -q -s 512 -c 4096 "$IMAGE" > /dev/null 2>&1
  printf 'fragmented /frag.bin 1073741824 262144 1\ncompressed /comp.txt 1073741824 2 mixed\n' |
    "$FIXTURE" "$IMAGE"
  sync
  touch "$IMAGE.done"
fi

record() { ntfsls -a -i "$IMAGE" | awk -v n="$1" '$2 == n {print $1}'; }

for file in frag.bin comp.txt; do
  rec=$(record "$file")
  cmp <("$BENCH" ntfsread "$IMAGE" "$rec" 2> /dev/null) <(ntfscat "$IMAGE" "/$file")
  "$BENCH" ntfsread "$IMAGE" "$rec" 2>&1 > /dev/null | head -1
  for mode in warm cold; do
    vk=() cat=()
    for ((i = 0; i < ROUNDS; i++)); do
      vk+=("$(timed "$mode" "$IMAGE" "$BENCH" ntfsread "$IMAGE" "$rec")")
      cat+=("$(timed "$mode" "$IMAGE" ntfscat "$IMAGE" "/$file")")
    done
    read -r vk_best vk_med <<< "$(stats "${vk[@]}")"
    read -r cat_best cat_med <<< "$(stats "${cat[@]}")"
    printf '%s %s: varkel-bench ntfsread %s s (median %s), ntfscat %s s (median %s)' \
      "$file" "$mode" "$vk_best" "$vk_med" "$cat_best" "$cat_med"
    awk -v v="$vk_med" -v c="$cat_med" 'BEGIN { printf ", ratio %.2f (medians)\n", v / c }'
  done
done
