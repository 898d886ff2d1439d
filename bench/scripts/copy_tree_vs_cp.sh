#!/usr/bin/env bash
# The copy job against coreutils on a large tree, one run of each side per
# case, both pinned to the same cores, with the load average before and
# after each pair:
#
#   tree       fileop copy TREE                 vs  cp -a TREE
#   job        copy TREE (the copy job)         vs  cp -a TREE
#   big        fileop copy of one 2 GiB file    vs  cp -a
#   move       fileop move TREE (tmpfs -> disk) vs  mv
#   overwrite  fileop copy --answer overwrite   vs  cp -a over the same copy
#
# Each pair starts from a warm page cache for the source and after a sync;
# the copies are compared with cp -a's (kinds, modes, owners, sizes, write
# times to the nanosecond, link targets, bytes) and must be equal. The time
# the copy spent flushing (before replacements take the old files' places
# and before a move removes its sources) is printed beside its time, and
# each side's processor time (user + system) beside its wall time.
#
# The command's wall time includes the panel's listing of the source folder
# that varkel-bench makes first (in the program the panel shows it before
# the copy is asked for); "job" is the time from the copy command to the
# job's end, what a user waits for, and its ratio to cp's whole run is
# printed too.
#
# A single pair on a shared machine is mostly noise: BIG_ROUNDS (default 1)
# repeats the big case in interleaved pairs, taking turns which side goes
# first, and prints each pair and the medians, over all pairs and for each
# side in the same turn (the second copy of a pair may have to reclaim the
# first one's pages).
#
# The job runs at the job priority level (default below normal, nice 5),
# the peer at normal priority: on a machine whose cores are all busy the
# job then yields to the others as it is meant to, and its wall time grows.
# JOB_PRIORITY=3 runs the job at normal priority, as the peer runs.
#
#   bench/scripts/copy_tree_vs_cp.sh BUILD_DIR TREE [WORK_DIR] [CORES] [SHM_DIR]
#
# TREE is an unpacked tree (e.g. linux-source-6.1, or its drivers/);
# WORK_DIR (default /work/tmp/varkel-copy-bench) needs three times the
# tree's size and 4 GiB, SHM_DIR (default /dev/shm) the tree's size. CORES
# is a taskset list (default 0-3). COPY_CASES ("tree job big move
# overwrite") chooses cases. The copy job ("job") is timed as a whole: it
# lists nothing first, its walk is the copy.
set -euo pipefail
BUILD=${1:?build folder}
TREE=$(realpath "${2:?tree}")
WORK=${3:-/work/tmp/varkel-copy-bench}
CORES=${4:-0-3}
SHM=${5:-/dev/shm}/varkel-copy-bench.$$
BENCH=$(realpath "$BUILD/bench/varkel-bench")
PRIORITY=(${JOB_PRIORITY:+--priority "$JOB_PRIORITY"})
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
  /usr/bin/time -f "%e %M %U %S" -o time.txt taskset -c "$CORES" "$@" > out.txt 2> err.txt \
    || { echo "$label failed:" >&2; cat out.txt err.txt >&2; exit 1; }
  read -r seconds kib user sys < time.txt
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  flush=$(sed -n 's/^fileop: of which flushes \([0-9.]*\) s$/\1/p' err.txt)
  job=$(sed -n 's/^fileop: listing [0-9.]* s, [a-z]* \([0-9.]*\) s$/\1/p' err.txt)
}
report() { # CASE VK_SECONDS VK_KIB FLUSH PEER PEER_SECONDS PEER_KIB LOAD_BEFORE VK_CPU PEER_CPU VK_JOB
  printf '%-10s varkel %8.2f s (CPU %s s, job %s s, flushes %s s, peak %s KiB) | %-3s %8.2f s (CPU %s s, peak %s KiB) | ratio %.2f, job %.2f | load %s -> %s\n' \
    "$1" "$2" "$9" "${11}" "${4:-0}" "$3" "$5" "$6" "${10}" "$7" \
    "$(awk -v a="$2" -v b="$6" 'BEGIN { print a / b }')" "$(awk -v a="${11}" -v b="$6" 'BEGIN { print a / b }')" \
    "$8" "$(load)"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
same() { python3 "$COMPARE" "$@" > compare.txt || { cat compare.txt >&2; exit 1; }; }

echo "cores $CORES of $(nproc); $(uname -r); job priority level ${JOB_PRIORITY:-default}"
for case in ${COPY_CASES:-tree job big move overwrite}; do
  rm -rf vk cp "$SHM"/*
  mkdir -p vk cp
  before=$(load)
  case $case in
    tree)
      warm "$TREE"
      timed cp cp -a "$TREE" cp/; cs=$seconds ck=$kib cc=$cpu
      warm "$TREE"
      timed varkel "$BENCH" fileop copy "${PRIORITY[@]}" vk "$TREE"
      same "vk/$NAME" "cp/$NAME"
      report tree "$seconds" "$kib" "$flush" cp "$cs" "$ck" "$before" "$cpu" "$cc" "$job" ;;
    job)
      warm "$TREE"
      timed cp cp -a "$TREE" cp/; cs=$seconds ck=$kib cc=$cpu
      warm "$TREE"
      timed varkel "$BENCH" copy vk "$TREE"
      job=$(sed -n 's/^copy: \([0-9.]*\) s$/\1/p' err.txt)
      same "vk/$NAME" "cp/$NAME"
      report job "$seconds" "$kib" "" cp "$cs" "$ck" "$before" "$cpu" "$cc" "$job" ;;
    big)
      [[ -f big.bin ]] || head -c $((2 << 30)) /dev/urandom > big.bin
      warm big.bin
      : > rounds.txt
      for ((round = 1; round <= ${BIG_ROUNDS:-1}; ++round)); do
        rm -rf vk/big.bin cp/big.bin
        before=$(load)
        for side in $( ((round % 2)) && echo "cp varkel" || echo "varkel cp"); do
          if [[ $side == cp ]]; then
            timed cp cp -a big.bin cp/; cs=$seconds ck=$kib cc=$cpu
          else
            timed varkel "$BENCH" fileop copy "${PRIORITY[@]}" vk big.bin
            vs=$seconds vk_=$kib vc=$cpu vj=$job vf=$flush
          fi
        done
        cmp big.bin vk/big.bin
        report big "$vs" "$vk_" "$vf" cp "$cs" "$ck" "$before" "$vc" "$cc" "$vj"
        echo "$vs $vc $vj $cs $cc" >> rounds.txt
      done
      if ((${BIG_ROUNDS:-1} > 1)); then
        col() { awk -v c="$1" '{ print $c }' rounds.txt | median; }
        printf 'big medians of %d pairs: varkel %.3f s (CPU %.3f s, job %.3f s) | cp %.3f s (CPU %.3f s) | ratio %.3f, job %.3f | load %s\n' \
          "$BIG_ROUNDS" "$(col 1)" "$(col 2)" "$(col 3)" "$(col 4)" "$(col 5)" \
          "$(awk -v a="$(col 1)" -v b="$(col 4)" 'BEGIN { print a / b }')" \
          "$(awk -v a="$(col 3)" -v b="$(col 4)" 'BEGIN { print a / b }')" "$(load)"
        # The second copy of a pair finds the first one's 2 GiB in the page
        # cache and, with little memory free, pays for reclaiming it: each
        # side is also compared where it took the same turn.
        turn() { awk -v c="$1" -v r="$2" 'NR % 2 == r { print $c }' rounds.txt | median; }
        for t in first second; do
          [[ $t == first ]] && mine=0 peer=1 || mine=1 peer=0
          printf 'big medians, each side %s of its pair: varkel %.3f s (job %.3f s) | cp %.3f s | ratio %.3f, job %.3f\n' \
            "$t" "$(turn 1 $mine)" "$(turn 3 $mine)" "$(turn 4 $peer)" \
            "$(awk -v a="$(turn 1 $mine)" -v b="$(turn 4 $peer)" 'BEGIN { print a / b }')" \
            "$(awk -v a="$(turn 3 $mine)" -v b="$(turn 4 $peer)" 'BEGIN { print a / b }')"
        done
      fi ;;
    move)
      mkdir -p "$SHM/a" "$SHM/b"
      cp -a "$TREE" "$SHM/a/"; cp -a "$TREE" "$SHM/b/"
      timed mv mv "$SHM/a/$NAME" cp/; cs=$seconds ck=$kib cc=$cpu
      timed varkel "$BENCH" fileop move "${PRIORITY[@]}" vk "$SHM/b/$NAME"
      [[ ! -e "$SHM/b/$NAME" ]] || { echo "the move left its source" >&2; exit 1; }
      same --no-bytes "vk/$NAME" "cp/$NAME"
      report move "$seconds" "$kib" "$flush" mv "$cs" "$ck" "$before" "$cpu" "$cc" "$job" ;;
    overwrite)
      cp -a "$TREE" cp/; cp -a "$TREE" vk/
      warm "$TREE"
      timed cp cp -a "$TREE" cp/; cs=$seconds ck=$kib cc=$cpu
      warm "$TREE"
      timed varkel "$BENCH" fileop copy "${PRIORITY[@]}" --answer overwrite vk "$TREE"
      # Folders that were there keep the times the renames in them gave
      # them (cp -a sets them to the source's): only the files are compared.
      same --no-folder-times "vk/$NAME" "cp/$NAME"
      report overwrite "$seconds" "$kib" "$flush" cp "$cs" "$ck" "$before" "$cpu" "$cc" "$job" ;;
  esac
done
rm -f out.txt err.txt time.txt compare.txt rounds.txt
