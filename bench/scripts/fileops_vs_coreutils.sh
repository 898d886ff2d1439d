#!/usr/bin/env bash
# Times the file manager's commands run headless by `varkel-bench fileop`
# against coreutils on the same fixtures: one 2 GiB file and 100 000 files
# of 4 KiB in 100 folders. Each round runs both tools in turn (alternating
# which goes first) after a sync; the best and the median of the rounds are
# printed with their ratio, and the peak resident memory of each tool.
#
#   copy            fileop copy          vs  cp -a        (one file system)
#   move-across     fileop move          vs  mv           (tmpfs to WORK_DIR)
#   move-same       fileop move          vs  mv           (one rename each)
#   delete          fileop delete --no-count, and counting first, vs rm -rf
#
#   bench/scripts/fileops_vs_coreutils.sh [BUILD_DIR] [WORK_DIR] [ROUNDS] [SHM_DIR]
#
# FILEOPS_WHAT ("big/big.bin small") and FILEOPS_CASES (the five cases
# above) choose a part of the table.
#
# WORK_DIR (default /work/tmp/varkel-fileops-bench, never inside the
# repository) keeps the fixtures between runs; it needs about 7 GiB, and
# SHM_DIR (default /dev/shm) about 2.5 GiB for the moves across devices.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-fileops-bench}
ROUNDS=${3:-3}
SHM=${4:-/dev/shm}/varkel-fileops-bench.$$
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK" "$SHM"
trap 'rm -rf "$SHM"' EXIT
cd "$WORK"

if [[ ! -f src/big/big.bin ]]; then
  mkdir -p src/big
  head -c 2G /dev/urandom > src/big/big.bin
fi
if [[ ! -d src/small/d099 ]]; then
  python3 - <<'PY'
import os
data = os.urandom(4096)
for d in range(100):
    folder = 'src/small/d%03d' % d
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        with open('%s/f%04d.bin' % (folder, f), 'wb') as out:
            out.write(data)
PY
fi

# Peak resident memory (KiB) of the last run, from GNU time when present.
peak() { [[ -s rss.txt ]] && tail -1 rss.txt || echo "?"; }
measured() { # command... ; prints seconds, leaves the peak RSS in rss.txt
  local start end
  rm -f rss.txt
  start=$(now)
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %M -o rss.txt "$@" > /dev/null 2>&1
  else
    "$@" > /dev/null 2>&1
  fi
  end=$(now)
  awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }'
}

# prepare CASE TOOL: makes the sources and the empty target of one run.
prepare() {
  local case=$1 what=$2
  rm -rf out src-run "$SHM/run"
  mkdir -p out
  case $case in
    copy*) ;;
    move-across*) mkdir -p "$SHM/run"; cp -a "src/$what" "$SHM/run/" ;;
    move-same*|delete*) mkdir -p src-run; cp -a "src/$what" src-run/ ;;
  esac
  sync
}

run() { # CASE TOOL WHAT
  local case=$1 tool=$2 what=$3 item
  item=$(basename "$what")
  case $case/$tool in
    copy/cp) measured cp -a "src/$what" out/ ;;
    copy/vk) measured "$BENCH" fileop copy out "src/$what" ;;
    move-across/mv) measured mv "$SHM/run/$item" out/ ;;
    move-across/vk) measured "$BENCH" fileop move out "$SHM/run/$item" ;;
    move-same/mv) measured mv "src-run/$item" out/ ;;
    move-same/vk) measured "$BENCH" fileop move out "src-run/$item" ;;
    delete/rm) measured rm -rf "src-run/$item" ;;
    delete/vk) measured "$BENCH" fileop delete --no-count "src-run/$item" ;;
    delete-count/rm) measured rm -rf "src-run/$item" ;;
    delete-count/vk) measured "$BENCH" fileop delete "src-run/$item" ;;
  esac
}

for what in ${FILEOPS_WHAT:-big/big.bin small}; do
  for case in ${FILEOPS_CASES:-copy move-across move-same delete delete-count}; do
    case $case in copy|move*) peer=$([[ $case == copy ]] && echo cp || echo mv) ;; *) peer=rm ;; esac
    # The first round checks that both tools left the same tree.
    if [[ $case == copy || $case == move-across ]]; then
      prepare "$case" "$what"; run "$case" "$peer" "$what" > /dev/null; mv out out-peer
      prepare "$case" "$what"; run "$case" vk "$what" > /dev/null
      diff -r --no-dereference out-peer out > /dev/null || { echo "outputs differ: $case $what" >&2; exit 1; }
      rm -rf out-peer
    fi
    peer_times=() vk_times=() peer_rss=0 vk_rss=0
    for ((i = 0; i < ROUNDS; i++)); do
      for tool in $( ((i % 2)) && echo "vk $peer" || echo "$peer vk"); do
        prepare "$case" "$what"
        t=$(run "$case" "$tool" "$what")
        if [[ $tool == vk ]]; then vk_times+=("$t"); vk_rss=$(peak); else peer_times+=("$t"); peer_rss=$(peak); fi
      done
    done
    read -r pb pm <<< "$(stats "${peer_times[@]}")"
    read -r vb vm <<< "$(stats "${vk_times[@]}")"
    printf '%-12s %-12s %-5s best %7.3f s median %7.3f s rss %s KiB | varkel best %7.3f s median %7.3f s rss %s KiB | ratio best %.2f median %.2f\n' \
      "$what" "$case" "$peer" "$pb" "$pm" "$peer_rss" "$vb" "$vm" "$vk_rss" \
      "$(awk -v a="$vb" -v b="$pb" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
      "$(awk -v a="$vm" -v b="$pm" 'BEGIN { print (b > 0 ? a / b : 0) }')"
  done
done
rm -rf out src-run
