#!/usr/bin/env bash
# Times `varkel-bench savepaths DIR OUT` (a listing of all levels, then the
# export "Save Paths As..." writes: UTF-16, CR LF) against
# `find DIR -printf '%p\r\n' | iconv -t UTF-16LE` on 1 000 000 files, warm;
# iconv alone over find's saved output is timed too. Prints the best and
# the median of the rounds with the ratios (varkel / peer).
#
#   bench/scripts/savepaths_vs_find.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build-release}
WORK=${2:-/work/tmp/varkel-savepaths-bench}
ROUNDS=${3:-3}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
TREE=$WORK/tree
if [[ ! -d $TREE/d999 ]]; then
  /usr/bin/python3 - "$TREE" <<'PY'
import os, sys
root = sys.argv[1]
for d in range(1000):
    folder = os.path.join(root, 'd%03d' % d)
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        open(os.path.join(folder, 'file_%04d.txt' % f), 'wb').close()
PY
fi
find "$TREE" -printf '%p\r\n' > "$WORK/find.txt"

peer() { find "$TREE" -printf '%p\r\n' | iconv -f UTF-8 -t UTF-16LE > "$WORK/peer.txt"; }
iconv_only() { iconv -f UTF-8 -t UTF-16LE < "$WORK/find.txt" > "$WORK/iconv.txt"; }
ours() { "$BENCH" savepaths "$TREE" "$WORK/ours.txt"; }

ours > /dev/null 2>&1; peer
# The same paths, whatever their order: the header line and the parent
# row aside, every path find names but the start folder itself.
lines=$(iconv -f UTF-16LE -t UTF-8 < "$WORK/ours.txt" | tail -n +2 | tr -d '\r' | sort | tee "$WORK/ours.sorted" | wc -l)
tail -n +2 "$WORK/find.txt" | tr -d '\r' | sort | cmp -s - "$WORK/ours.sorted" || { echo "paths differ from find's" >&2; exit 1; }
echo "$lines paths, the same as find's"

v=() p=() c=()
for ((i = 0; i < ROUNDS; i++)); do
  if ((i % 2)); then
    v+=("$(time_of ours)"); p+=("$(time_of peer)")
  else
    p+=("$(time_of peer)"); v+=("$(time_of ours)")
  fi
  c+=("$(time_of iconv_only)")
done
read -r pb pm <<< "$(stats "${p[@]}")"
read -r vb vm <<< "$(stats "${v[@]}")"
read -r cb cm <<< "$(stats "${c[@]}")"
awk -v pb="$pb" -v pm="$pm" -v vb="$vb" -v vm="$vm" -v cb="$cb" -v cm="$cm" 'BEGIN {
  printf "save paths, 1000000 files warm: find|iconv best %.3f s median %.3f s | iconv alone best %.3f s median %.3f s | varkel best %.3f s median %.3f s | ratio to find|iconv best %.2f median %.2f\n",
    pb, pm, cb, cm, vb, vm, vb / pb, vm / pm }'
