#!/usr/bin/env bash
# Times `varkel-bench search --index` (whole process) against
# `recollq -c CONFDIR -b` over the same tree, for a word that is not there,
# a rare word and a common word: the best and the median of the rounds and
# the ratio of the medians. Both indexes are built once and kept in WORK_DIR
# (the tree's recoll index takes a long time; its configuration maps the
# tree's text files to text/plain, so no outside filter runs).
#
#   bench/scripts/index_search_vs_recollq.sh TREE [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# TREE is, for instance, the unpacked /usr/src/linux-source-6.1.tar.xz.
set -euo pipefail
TREE=$(realpath "$1")
BUILD=${2:-build}
WORK=${3:-/work/tmp/varkel-index-bench}
ROUNDS=${4:-15}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
source "$(dirname "$(realpath "$0")")/timing.sh"
mkdir -p "$WORK/recoll" "$WORK/temp"
cd "$WORK"

if [[ ! -f varkel.idx ]]; then
  "$BENCH" index --out varkel.idx --temp "$WORK/temp/" "$TREE"
fi
if [[ ! -d recoll/xapiandb ]]; then
  printf 'topdirs = %s\nloglevel = 1\nnoaspell = 1\nusesystemfilecommand = 0\ntextunknownasplain = 1\n' \
    "$TREE" > recoll/recoll.conf
  for ext in c h S rst txt yaml json dts dtsi rs py pl sh awk lds conf cfg tbl html svg xml; do
    echo ".$ext = text/plain"
  done > recoll/mimemap
  recollindex -c "$WORK/recoll" -z > recollindex.log 2>&1 || true
fi

for word in zqxwvjkplm kmemdup_nul printk; do
  ours=() theirs=()
  for ((r = 0; r < ROUNDS; r++)); do
    ours+=("$(time_of "$BENCH" search --index varkel.idx "$word")")
    theirs+=("$(time_of recollq -c "$WORK/recoll" -b "$word")")
  done
  read -r ob om <<< "$(stats "${ours[@]}")"
  read -r tb tm <<< "$(stats "${theirs[@]}")"
  awk -v w="$word" -v ob="$ob" -v om="$om" -v tb="$tb" -v tm="$tm" 'BEGIN {
    printf "%-12s varkel best %.4f median %.4f s | recollq best %.4f median %.4f s | ratio %.2f\n",
      w, ob, om, tb, tm, om / tm }'
done
