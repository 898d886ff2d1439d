#!/usr/bin/env bash
# The copy job against coreutils on a large tree, one run of each side per
# case, both pinned to the same cores, with the load average before and
# after each pair:
#
#   tree       fileop copy TREE                 vs  cp -a TREE
#   big        fileop copy of one 2 GiB file    vs  cp -a
#   move       fileop move TREE (tmpfs -> disk) vs  mv
#   overwrite  fileop copy --answer overwrite   vs  cp -a over the same copy
#
# Each pair starts from a warm page cache for the source and after a sync;
# the copies are compared with cp -a's (kinds, modes, owners, sizes, write
# times to the nanosecond, link targets, bytes) and must be equal. The time
# the copy spent flushing (before replacements take the old files' places
# and before a move removes its sources) is printed beside its time.
#
#   bench/scripts/copy_tree_vs_cp.sh BUILD_DIR TREE [WORK_DIR] [CORES] [SHM_DIR]
#
# TREE is an unpacked tree (e.g. linux-source-6.1); WORK_DIR (default
# /work/tmp/varkel-copy-bench) needs three times the tree's size and 4 GiB,
# SHM_DIR (default /dev/shm) the tree's size. CORES is a taskset list
# (default 0-3). COPY_CASES ("tree big move overwrite") chooses cases.
set -euo pipefail
BUILD=${1:?build folder}
TREE=$(realpath "${2:?tree}")
WORK=${3:-/work/tmp/varkel-copy-bench}
CORES=${4:-0-3}
SHM=${5:-/dev/shm}/varkel-copy-bench.$$
BENCH=$(realpath "$BUILD/bench/varkel-bench")
COMPARE=$(dirname "$(realpath "$0")")/compare_trees.py
NAME=$(basename "$TREE")
mkdir -p "$WORK" "$SHM"
trap 'rm -rf "$SHM" "$WORK/vk" "$WORK/cp"' EXIT
cd "$WORK"

load() { cut -d' ' -f1-3 /proc/loadavg; }
warm() { tar -C "$(dirname "$1")" -cf - "$(basename "$1")" | cat > /dev/null; }
# timed LABEL COMMAND...: runs pinned, prints seconds and peak KiB.
timed() {
  local label=$1; shift
  sync
  /usr/bin/time -f "%e %M" -o time.txt taskset -c "$CORES" "$@" > out.txt 2> err.txt \
    || { echo "$label failed:" >&2; cat out.txt err.txt >&2; exit 1; }
  read -r seconds kib < time.txt
  flush=$(sed -n 's/^fileop: of which flushes \([0-9.]*\) s$/\1/p' err.txt)
}
report() { # CASE VK_SECONDS VK_KIB FLUSH PEER PEER_SECONDS PEER_KIB LOAD_BEFORE
  printf '%-10s varkel %8.2f s (flushes %s s, peak %s KiB) | %-3s %8.2f s (peak %s KiB) | ratio %.2f | load %s -> %s\n' \
    "$1" "$2" "${4:-0}" "$3" "$5" "$6" "$7" "$(awk -v a="$2" -v b="$6" 'BEGIN { print a / b }')" "$8" "$(load)"
}
same() { python3 "$COMPARE" "$@" > compare.txt || { cat compare.txt >&2; exit 1; }; }

echo "cores $CORES of $(nproc); $(uname -r)"
for case in ${COPY_CASES:-tree big move overwrite}; do
  rm -rf vk cp "$SHM"/*
  mkdir -p vk cp
  before=$(load)
  case $case in
    tree)
      warm "$TREE"
      timed cp cp -a "$TREE" cp/; cs=$seconds ck=$kib
      warm "$TREE"
      timed varkel "$BENCH" fileop copy vk "$TREE"
      same "vk/$NAME" "cp/$NAME"
      report tree "$seconds" "$kib" "$flush" cp "$cs" "$ck" "$before" ;;
    big)
      [[ -f big.bin ]] || head -c $((2 << 30)) /dev/urandom > big.bin
      warm big.bin
      timed cp cp -a big.bin cp/; cs=$seconds ck=$kib
      timed varkel "$BENCH" fileop copy vk big.bin
      cmp big.bin vk/big.bin
      report big "$seconds" "$kib" "$flush" cp "$cs" "$ck" "$before" ;;
    move)
      mkdir -p "$SHM/a" "$SHM/b"
      cp -a "$TREE" "$SHM/a/"; cp -a "$TREE" "$SHM/b/"
      timed mv mv "$SHM/a/$NAME" cp/; cs=$seconds ck=$kib
      timed varkel "$BENCH" fileop move vk "$SHM/b/$NAME"
      [[ ! -e "$SHM/b/$NAME" ]] || { echo "the move left its source" >&2; exit 1; }
      same --no-bytes "vk/$NAME" "cp/$NAME"
      report move "$seconds" "$kib" "$flush" mv "$cs" "$ck" "$before" ;;
    overwrite)
      cp -a "$TREE" cp/; cp -a "$TREE" vk/
      warm "$TREE"
      timed cp cp -a "$TREE" cp/; cs=$seconds ck=$kib
      warm "$TREE"
      timed varkel "$BENCH" fileop copy --answer overwrite vk "$TREE"
      # Folders that were there keep the times the renames in them gave
      # them (cp -a sets them to the source's): only the files are compared.
      same --no-folder-times "vk/$NAME" "cp/$NAME"
      report overwrite "$seconds" "$kib" "$flush" cp "$cs" "$ck" "$before" ;;
  esac
done
rm -f out.txt err.txt time.txt compare.txt
