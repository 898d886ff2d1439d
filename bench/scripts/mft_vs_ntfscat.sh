#!/usr/bin/env bash
# Times `varkel-bench mft` (every MFT record through the whole-MFT
# read-ahead) against reading the $MFT alone (`ntfscat IMAGE '$MFT'`) and
# against `ntfsls -R -a -i IMAGE`, on an image of 200 000 files in 2 000
# folders made by mkntfs and the tests' fixture tool (nothing is mounted).
# Each round runs the three in turn, warm (the image in the page cache) and
# cold (the image's pages dropped first); the best and the median of the
# rounds are printed with the ratios to the $MFT read.
#
#   bench/scripts/mft_vs_ntfscat.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-mft-bench, never inside the repository)
# keeps the image between runs; it needs about 400 MiB.
set -euo pipefail
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-mft-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
FIXTURE=$(realpath "$BUILD/tests/sources/ntfs/ntfs_fixture_tool")
source "$(dirname "$(realpath "$0")")/timing.sh"
mkdir -p "$WORK"
cd "$WORK"

IMAGE=files200k.img
if [[ ! -f $IMAGE.done ]]; then
  rm -f "$IMAGE"
  truncate -s 2G "$IMAGE"
  mkntfs -F -f -Q -q -s 512 -c 4096 "$IMAGE" > /dev/null 2>&1
  for ((d = 0; d < 2000; d++)); do
    printf 'dir /d%04d\nmany /d%04d 100 200\n' "$d" "$d"
  done | "$FIXTURE" "$IMAGE"
  sync
  touch "$IMAGE.done"
fi

drop() { dd if="$IMAGE" iflag=nocache count=0 status=none; }
timed() { # cold|warm command... ; prints seconds
  local mode=$1
  shift
  if [[ $mode == cold ]]; then drop; else "$@" > /dev/null 2>&1; fi
  time_of "$@"
}

# The listing first: it must name what ntfsls names.
"$BENCH" mft "$IMAGE" 2> /dev/null | sort > mft.txt
echo "varkel-bench mft: $(wc -l < mft.txt) named records"

for mode in warm cold; do
  vk=() cat=() ls=()
  for ((i = 0; i < ROUNDS; i++)); do
    vk+=("$(timed "$mode" "$BENCH" mft "$IMAGE")")
    cat+=("$(timed "$mode" ntfscat "$IMAGE" '$MFT')")
    ls+=("$(timed "$mode" ntfsls -R -a -i "$IMAGE")")
  done
  read -r vk_best vk_med <<< "$(stats "${vk[@]}")"
  read -r cat_best cat_med <<< "$(stats "${cat[@]}")"
  read -r ls_best ls_med <<< "$(stats "${ls[@]}")"
  printf '%s: varkel-bench mft %s s (median %s), ntfscat $MFT %s s (median %s), ntfsls -R %s s (median %s)\n' \
    "$mode" "$vk_best" "$vk_med" "$cat_best" "$cat_med" "$ls_best" "$ls_med"
  awk -v v="$vk_med" -v c="$cat_med" -v l="$ls_med" \
    'BEGIN { printf "  ratio to the $MFT read %.2f, to ntfsls %.2f (medians)\n", v / c, v / l }'
done
