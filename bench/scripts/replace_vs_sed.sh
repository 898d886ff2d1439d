#!/usr/bin/env bash
# Times Replace in Files (`varkel-bench replacefiles WORD NEW TREE`: the
# search as the search job runs it, then every match replaced through a
# temporary file per file) against `rg -l WORD TREE | xargs sed -i
# 's/WORD/NEW/g'`, each on a fresh copy of the unpacked linux-source-6.1
# tree (from /usr/src/linux-source-6.1.tar.xz; without it, a generated tree
# of made-up words is used and the line says so). The two copies must come
# out the same. Prints the best and the median of the rounds, the ratio
# (varkel / peer), varkel's peak memory and the load average.
#
#   bench/scripts/replace_vs_sed.sh [BUILD_DIR] [WORK_DIR] [ROUNDS] [WORD] [NEW]
#
# WORK_DIR holds three copies of the tree: a tmpfs (/dev/shm) keeps the disk
# out of the figures for both tools alike. VARKEL_REPLACE_ARGS adds options
# to varkel's command (--narrow: replace only in the files the 8-bit search
# finds).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build-release}
WORK=${2:-/dev/shm/varkel-replace-bench}
ROUNDS=${3:-3}
WORD=${4:-printk}
NEW=${5:-printq}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
SOURCE=$WORK/source
KIND="linux-source-6.1"
if [[ ! -d $SOURCE ]]; then
  if [[ -f /usr/src/linux-source-6.1.tar.xz ]]; then
    mkdir -p "$WORK/unpacking"
    tar -C "$WORK/unpacking" -xf /usr/src/linux-source-6.1.tar.xz
    mv "$WORK/unpacking/linux-source-6.1" "$SOURCE"
    rmdir "$WORK/unpacking"
  else
    KIND="generated tree (linux-source-6.1 not found)"
    make_tree "$SOURCE" 60000 4000 600
    WORD=quetzalcoatl
  fi
fi
[[ -f /usr/src/linux-source-6.1.tar.xz ]] || KIND="generated tree (linux-source-6.1 not found)"
matches=$(rg -o -F -a --no-ignore --hidden "$WORD" "$SOURCE" | wc -l)
files=$(rg -l -F -a --no-ignore --hidden "$WORD" "$SOURCE" | wc -l)

fresh() { rm -rf "$WORK/$1"; cp -a "$SOURCE" "$WORK/$1"; }
ours() { "$BENCH" replacefiles --case ${VARKEL_REPLACE_ARGS:-} "$WORD" "$NEW" "$WORK/ours" 2>> "$WORK/ours.err"; }
peer() { rg -l -F -a --no-ignore --hidden -0 "$WORD" "$WORK/peer" | xargs -0 -r sed -i "s/$WORD/$NEW/g"; }

v=() p=()
: > "$WORK/ours.err"
for ((i = 0; i < ROUNDS; i++)); do
  fresh ours; fresh peer; sync
  if ((i % 2)); then
    v+=("$(time_of ours)"); p+=("$(time_of peer)")
  else
    p+=("$(time_of peer)"); v+=("$(time_of ours)")
  fi
done
diff -r --no-dereference -q "$WORK/ours" "$WORK/peer" > "$WORK/diff.txt" 2>&1 || {
  echo "the trees differ after the replace (see $WORK/diff.txt):" >&2
  head "$WORK/diff.txt" >&2
}
peak=$(grep -o 'peak [0-9]* MiB' "$WORK/ours.err" | sort -k2 -n | tail -1)
read -r pb pm <<< "$(stats "${p[@]}")"
read -r vb vm <<< "$(stats "${v[@]}")"
awk -v pb="$pb" -v pm="$pm" -v vb="$vb" -v vm="$vm" -v kind="$KIND" -v word="$WORD" \
    -v matches="$matches" -v files="$files" -v mode="${VARKEL_REPLACE_ARGS:+ ($VARKEL_REPLACE_ARGS)}" -v peak="$peak" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" 'BEGIN {
  printf "replace %s (%d matches in %d files) in %s%s: rg -l|xargs sed -i best %.3f s median %.3f s | varkel best %.3f s median %.3f s | ratio best %.2f median %.2f | varkel %s | load %s\n",
    word, matches, files, kind, mode, pb, pm, vb, vm, vb / pb, vm / pm, peak, load }'
rm -rf "$WORK/ours" "$WORK/peer"
