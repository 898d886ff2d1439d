#!/usr/bin/env bash
# Times varkel-bench inside archives against the 7z tool on the same
# archives, each round running both in turn (alternating which goes first)
# on a warm cache; prints the best and the median of the rounds with their
# ratio (varkel-bench / 7z).
#
#   walk A      against  7z l A          a zip and a 7z of 100 000 small entries
#   search W A  against  7z x -so A      a 1 GB zip (every item compressed alone)
#   search W A  against  7z x -so A      a solid 7z of 10 000 small files
#
#   bench/scripts/archives_vs_7z.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# SOLID_FILES=N makes the solid archive of N files instead: each item of a
# solid block is extracted alone, so the time grows with the square of N
# (10 000 files take over an hour).
#
# WORK_DIR (default /work/tmp/varkel-archive-bench, never inside the
# repository) keeps the fixtures between runs; it needs about 3 GiB.
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/timing.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-archive-bench}
ROUNDS=${3:-5}
SOLID_FILES=${SOLID_FILES:-10000}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
cd "$WORK"

if [[ ! -f many.zip || ! -f many.7z ]]; then
  rm -rf many && make_tree many 100000 64 100
  (cd many && 7z a -bso0 -bsp0 -tzip -mx1 ../many.zip . && 7z a -bso0 -bsp0 -t7z -mx1 ../many.7z .)
  rm -rf many
fi
if [[ ! -f big.zip ]]; then
  rm -rf big && make_tree big 1000 1048576 10
  (cd big && 7z a -bso0 -bsp0 -tzip -mx1 ../big.zip .)
  rm -rf big
fi
SOLID=solid-$SOLID_FILES.7z
if [[ ! -f $SOLID ]]; then
  rm -rf solid && make_tree solid "$SOLID_FILES" 4096 100
  (cd solid && 7z a -bso0 -bsp0 -t7z -mx1 -ms=on "../$SOLID" .)
  rm -rf solid
fi


# Both must see the same items and find the word.
test "$("$BENCH" walk many.zip 2> /dev/null | grep -c 'f[0-9]*\.txt$')" = 100000
"$BENCH" search quetzalcoatl big.zip 2> /dev/null | grep -q f000999.txt

compare "walk many.zip" "7z l many.zip" "$BENCH walk many.zip"
compare "walk many.7z" "7z l many.7z" "$BENCH walk many.7z"
compare "search big.zip (1 GB)" "7z x -so big.zip > /dev/null" "$BENCH search quetzalcoatl big.zip"
# Each item of a solid block is extracted alone, so the block is decoded
# from its start again for every item: slow, hence one round.
ROUNDS=1 compare "search $SOLID" "7z x -so $SOLID > /dev/null" "$BENCH search quetzalcoatl $SOLID"
