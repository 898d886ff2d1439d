#!/usr/bin/env bash
# Times the panel's content-copy and archive jobs run headless by
# varkel-bench against their shell peers, both in the same run, each round
# alternating which goes first; prints best and median and their ratio.
#
#   contentcopy  SIZE of a 2*SIZE source inserted in the middle of a 2*SIZE
#                target, on WORK_DIR's file system and on SHM_DIR (tmpfs),
#                vs { head -c R TO; tail -c +C+1 FROM | head -c N;
#                     tail -c +R+M+1 TO; } > RES
#   archivejob   --format 7z over FILES text files of about 20 KB, counting
#                first and not, vs 7z a -mx5
#
#   bench/scripts/contentcopy_and_archivejob.sh [BUILD_DIR] [WORK_DIR] [ROUNDS] [SIZE_MIB] [FILES] [SHM_DIR]
#
# Defaults: build-release, /work/tmp/varkel-contentcopy-bench, 3 rounds,
# 1024 MiB (1 GiB into 2 GiB: WORK_DIR and SHM_DIR then need about 10 GiB),
# 10000 files (200 MB).
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build-release}
WORK=${2:-/work/tmp/varkel-contentcopy-bench}
ROUNDS=${3:-3}
SIZE=${4:-1024}
FILES=${5:-10000}
SHM=${6:-/dev/shm}/varkel-contentcopy-bench.$$
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK" "$SHM"
trap 'rm -rf "$SHM"' EXIT

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

splice_on() { # FOLDER
  local dir=$1 mib=$((1024 * 1024))
  local N=$((SIZE * mib)) C=$((SIZE * mib / 2)) R=$((SIZE * mib)) M=0
  [[ -f $dir/from.bin ]] || head -c $((2 * SIZE))M /dev/urandom > "$dir/from.bin"
  [[ -f $dir/to.bin ]] || head -c $((2 * SIZE))M /dev/urandom > "$dir/to.bin"
  local ours=() peer=()
  for ((i = 0; i < ROUNDS; i++)); do
    rm -f "$dir/res-ours" "$dir/res-peer"
    run_ours() { "$BENCH" contentcopy "$dir/from.bin" "$dir/to.bin" "$dir/res-ours" $C $N $R $M; }
    run_peer() {
      { head -c $R "$dir/to.bin"; tail -c +$((C + 1)) "$dir/from.bin" | head -c $N;
        tail -c +$((R + M + 1)) "$dir/to.bin"; } > "$dir/res-peer"
    }
    if ((i % 2 == 0)); then
      ours+=("$(time_of run_ours)"); peer+=("$(time_of run_peer)")
    else
      peer+=("$(time_of run_peer)"); ours+=("$(time_of run_ours)")
    fi
    cmp -s "$dir/res-ours" "$dir/res-peer" || { echo "results differ on $dir" >&2; exit 1; }
  done
  rm -f "$dir/res-ours" "$dir/res-peer"
  read -r ob om <<< "$(stats "${ours[@]}")"
  read -r pb pm <<< "$(stats "${peer[@]}")"
  echo "contentcopy $2: varkel best $ob median $om s; pipeline best $pb median $pm s; ratio $(ratio "$om" "$pm")"
}

splice_on "$WORK" disk
splice_on "$SHM" tmpfs
rm -f "$SHM"/*.bin

TREE=$WORK/texts
if [[ ! -f $TREE/.done-$FILES ]]; then
  rm -rf "$TREE"
  mkdir -p "$TREE"
  python3 - "$TREE" "$FILES" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(5)
words = ["".join(random.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(3, 9)))
         for _ in range(5000)]
for i in range(count):
    folder = os.path.join(root, "d%02d" % (i % 50))
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "t%05d.txt" % i), "w") as f:
        f.write(" ".join(random.choice(words) for _ in range(3300)))
PY
  touch "$TREE/.done-$FILES"
fi
ours=() counted=() peer=()
for ((i = 0; i < ROUNDS; i++)); do
  rm -f "$WORK"/ours.7z "$WORK"/counted.7z "$WORK"/peer.7z
  ours+=("$(time_of "$BENCH" archivejob --no-count --format 7z --level 5 "$TREE" "$WORK/ours.7z")")
  counted+=("$(time_of "$BENCH" archivejob --format 7z --level 5 "$TREE" "$WORK/counted.7z")")
  peer+=("$(cd "$TREE" && time_of 7z a -mx5 "$WORK/peer.7z" .)")
done
rm -f "$WORK"/ours.7z "$WORK"/counted.7z "$WORK"/peer.7z
read -r ob om <<< "$(stats "${ours[@]}")"
read -r cb cm <<< "$(stats "${counted[@]}")"
read -r pb pm <<< "$(stats "${peer[@]}")"
echo "archivejob: varkel best $ob median $om s (counting first: $cb $cm); 7z a -mx5 best $pb median $pm s; ratio $(ratio "$om" "$pm"), counting $(ratio "$cm" "$pm")"
