#!/usr/bin/env bash
# Times `varkel-bench job foldersizes` (the folder-size job over a folder's
# subfolders, as a file panel starts it) against `du -sb DIR/*` on 100 000
# files in 100 folders, warm. Before timing, each folder's total is checked
# against the sum of `find -type f` sizes (du also counts the folders' own
# blocks of entries, so its totals are larger). Prints the best and the
# median of the rounds with their ratio (varkel / du).
#
#   bench/scripts/foldersizes_vs_du.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build-release}
WORK=${2:-/work/tmp/varkel-foldersizes-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
TREE=$WORK/tree
if [[ ! -d $TREE/d099 ]]; then
  /usr/bin/python3 - "$TREE" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(3)
for d in range(100):
    folder = os.path.join(root, 'd%03d' % d, 'sub%d' % (d % 7))
    os.makedirs(folder, exist_ok=True)
    for f in range(1000):
        where = folder if f % 2 else os.path.dirname(folder)
        with open(os.path.join(where, 'f%04d.bin' % f), 'wb') as out:
            out.write(b'x' * rng.randint(0, 5000))
PY
fi

# Totals: the files below each folder.
"$BENCH" job foldersizes "$TREE" 2>/dev/null | sort > "$WORK/ours.txt"
for d in "$TREE"/*/; do
  printf '%s\t%s\n' "$(basename "$d")" "$(find "$d" -type f -printf '%s\n' | awk '{s += $1} END {print s + 0}')"
done | sort > "$WORK/find.txt"
diff "$WORK/ours.txt" "$WORK/find.txt" > /dev/null || { echo "totals differ from find -type f" >&2; exit 1; }
echo "totals of $(wc -l < "$WORK/ours.txt") folders equal the find -type f sums"

v=() p=()
"$BENCH" job foldersizes "$TREE" > /dev/null 2>&1; du -sb "$TREE"/* > /dev/null
for ((i = 0; i < ROUNDS; i++)); do
  if ((i % 2)); then
    v+=("$(time_of "$BENCH" job foldersizes "$TREE")"); p+=("$(time_of du -sb "$TREE"/d*)")
  else
    p+=("$(time_of du -sb "$TREE"/d*)"); v+=("$(time_of "$BENCH" job foldersizes "$TREE")")
  fi
done
read -r pb pm <<< "$(stats "${p[@]}")"
read -r vb vm <<< "$(stats "${v[@]}")"
awk -v pb="$pb" -v pm="$pm" -v vb="$vb" -v vm="$vm" 'BEGIN {
  printf "folder sizes, 100000 files warm: du -sb best %.3f s median %.3f s | varkel best %.3f s median %.3f s | ratio best %.2f median %.2f\n",
    pb, pm, vb, vm, vb / pb, vm / pm }'
