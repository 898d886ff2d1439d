#!/usr/bin/env bash
# Times varkel-bench's archive operations against the 7z tool on the same
# data, each round running both in turn on a warm cache; prints the best and
# the median of the rounds with their ratio (varkel-bench / 7z).
#
#   archive create --format 7z --level 5  against  7z a -mx5     a 1 GB tree
#   archive extract DEST (every item)     against  7z x -oDEST   a 1 GB zip
#
#   bench/scripts/archive_ops_vs_7z.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# FILES=N makes the tree of N files of 1 MiB instead of 1000 (a smaller
# tree for a busy machine: LZMA at level 5 takes minutes per GB).
#
# WORK_DIR (default /work/tmp/varkel-archive-ops-bench, never inside the
# repository) keeps the tree and the zip between runs; it needs about 3 GiB.
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/timing.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-archive-ops-bench}
ROUNDS=${3:-3}
FILES=${FILES:-1000}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
cd "$WORK"

if [[ ! -d tree ]]; then
  make_tree tree.part "$FILES" 1048576 10 && mv tree.part tree
fi
if [[ ! -f big.zip ]]; then
  (cd tree && 7z a -bso0 -bsp0 -tzip -mx1 ../big.zip .)
fi

# Every item of the zip, in the archive's order.
"$BENCH" archive list big.zip 2> /dev/null | sed "s|^|$WORK/big.zip/|" > items.txt
test "$(wc -l < items.txt)" -ge "$FILES"
top=$(cd tree && echo *)

compare "create 7z -mx5 ($FILES MiB tree)" \
  "rm -f peer.7z && cd tree && 7z a -bso0 -bsp0 -mx5 ../peer.7z $top" \
  "rm -f ours.7z && $BENCH archive create --format 7z --level 5 ours.7z tree $top"
7z t -bso0 -bsp0 ours.7z
compare "extract every item ($FILES MiB zip)" \
  "rm -rf peer-out && 7z x -bso0 -bsp0 -y -opeer-out big.zip" \
  "rm -rf ours-out && xargs -d '\n' $BENCH archive extract ours-out < items.txt"
diff -r peer-out ours-out > /dev/null && echo "extracted trees are equal"
ls -l peer.7z ours.7z | awk '{print $5, $9}'
