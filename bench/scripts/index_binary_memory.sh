#!/usr/bin/env bash
# The index build's peak memory and time over a text tree, alone and with
# MEGABYTES of random bytes added beside it (binary files, as programs,
# pictures and archives are), in files of FILE_MEGABYTES each; then the
# same random bytes as one file. Each build is run ROUNDS times; the line
# gives the best and the median time and the largest peak, with the load
# average. With BASE_BENCH (another build's varkel-bench), the index of the
# plain tree is built by both and compared with cmp: text is to be indexed
# byte for byte as before.
#
#   bench/scripts/index_binary_memory.sh TREE [BUILD_DIR] [WORK_DIR] [MEGABYTES] [FILE_MEGABYTES] [ROUNDS] [BASE_BENCH]
#
# TREE is, for instance, the unpacked /usr/src/linux-source-6.1.tar.xz.
set -euo pipefail
TREE=$(realpath "$1")
BUILD=${2:-build-release}
WORK=${3:-/work/tmp/varkel-index-binary}
MEGABYTES=${4:-200}
FILE_MEGABYTES=${5:-4}
ROUNDS=${6:-3}
BASE=${7:-}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
THREADS=${THREADS:-4}
mkdir -p "$WORK/random" "$WORK/one" "$WORK/temp"
cd "$WORK"

# The random files, made once.
count=$((MEGABYTES / FILE_MEGABYTES))
if [[ $(find random -type f | wc -l) -ne $count ]]; then
  rm -f random/* one/*
  for ((i = 0; i < count; ++i)); do
    head -c "${FILE_MEGABYTES}M" /dev/urandom > "random/r$i.bin"
  done
  cat random/* > one/all.bin
fi

# LABEL PATH...: ROUNDS builds, the figures of each from the bench's line.
measure() {
  local label=$1
  shift
  local times=() peak=0 line
  for ((r = 0; r < ROUNDS; ++r)); do
    line=$("$BENCH" index --threads "$THREADS" --temp "$WORK/temp/" --out "$WORK/x.idx" "$@" 2>&1 \
             > /dev/null | grep -E '^index: kind')
    times+=("$(sed -E 's/.* ([0-9.]+) s on .*/\1/' <<< "$line")")
    local p
    p=$(sed -E 's/.*peak ([0-9]+) MiB.*/\1/' <<< "$line")
    ((p > peak)) && peak=$p
  done
  local sorted best median
  sorted=$(printf '%s\n' "${times[@]}" | sort -n)
  best=$(head -1 <<< "$sorted")
  median=$(sed -n "$(((ROUNDS + 1) / 2))p" <<< "$sorted")
  printf '%-34s best %6.2f s  median %6.2f s  peak %4d MiB  (%s threads, load %s)\n' "$label" \
    "$best" "$median" "$peak" "$THREADS" "$(cut -d' ' -f1-3 /proc/loadavg)"
}

measure "tree" "$TREE"
measure "tree + ${MEGABYTES} MB in ${FILE_MEGABYTES} MB files" "$TREE" "$WORK/random"
measure "tree + one ${MEGABYTES} MB file" "$TREE" "$WORK/one"
"$BENCH" index --threads "$THREADS" --temp "$WORK/temp/" --out "$WORK/x.idx" "$TREE" "$WORK/random" \
  2>&1 > /dev/null | grep -E '^index: binary' || true

if [[ -n $BASE ]]; then
  "$BENCH" index --threads "$THREADS" --temp "$WORK/temp/" --out "$WORK/ours.idx" "$TREE" > /dev/null 2>&1
  "$BASE" index --threads "$THREADS" --temp "$WORK/temp/" --out "$WORK/base.idx" "$TREE" > /dev/null 2>&1
  if cmp -s "$WORK/ours.idx" "$WORK/base.idx"; then
    echo "the tree's index is the same bytes as the other build's"
  else
    echo "the tree's index differs from the other build's"
    exit 1
  fi
fi
