#!/usr/bin/env bash
# The text control's line index (`varkel-bench lines`: opened as the
# control opens a file, the whole index built by its background worker,
# then once more in the foreground) against `wc -l`, on a 2 GiB text of
# source code (the kernel tree's C files over and over: ASCII, 27 bytes a
# line) and on 512 MiB of dense non-ASCII UTF-8 (Cyrillic, Greek and CJK
# words, 115 bytes a line), warm. Each round runs both in turn; the script
# prints the medians of the index's throughput (wall and the worker's CPU)
# and of wc -l's, their ratio, and the load before and after, with the
# index's line count beside wc -l's (the index has more: it also breaks at
# CR, VT and FF alone, wraps lines longer than 1024 columns and counts the
# empty line after the last break).
#
#   bench/scripts/lines_vs_wc.sh [BUILD_DIR] [WORK_DIR] [ROUNDS] [TREE]
#
# WORK_DIR (default /dev/shm/varkel-lines-bench: 2.5 GB of memory) keeps the
# files between runs; TREE is where the C files come from.
set -euo pipefail
BUILD=${1:-build-release}
WORK=${2:-/dev/shm/varkel-lines-bench}
ROUNDS=${3:-3}
TREE=${4:-/work/bench-data/linux-source-6.1}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
BIG=$WORK/source-2GiB.txt
UTF8=$WORK/dense-utf8-512MiB.txt
if [[ ! -s $BIG ]]; then
  find "$TREE" -name '*.c' -size +4k | sort | sed -n 1,20000p | xargs cat > "$WORK/one.txt"
  : > "$BIG"
  while (($(stat -c %s "$BIG") < 2147483648)); do cat "$WORK/one.txt" >> "$BIG"; done
  truncate -s 2147483648 "$BIG"
  rm -f "$WORK/one.txt"
fi
if [[ ! -s $UTF8 ]]; then
  /usr/bin/python3 - "$UTF8" <<'PY'
import random, sys
rng = random.Random(7)
alpha = ([chr(c) for c in range(0x430, 0x450)] + [chr(c) for c in range(0x3b1, 0x3ca)] +
         [chr(c) for c in range(0x4e00, 0x4e80)])
lines, n = [], 0
while n < (1 << 20):
    words = [''.join(rng.choice(alpha) for _ in range(rng.randint(1, 9)))
             for _ in range(rng.randint(2, 14))]
    s = ' '.join(words) + ('.' if rng.random() < 0.3 else '') + '\n'
    lines.append(s)
    n += len(s.encode())
chunk = ''.join(lines).encode()
with open(sys.argv[1], 'wb') as f:
    for _ in range(512):
        f.write(chunk)
PY
fi
median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "load before: $(uptime)"
for file in "$BIG" "$UTF8"; do
  mb=$(stat -L -c %s "$file" | awk '{printf "%.1f", $1 / 1e6}')
  lines=$("$BENCH" lines "$file" 2> /dev/null)
  wcl=$(wc -l < "$file")
  : > "$WORK/idx"; : > "$WORK/cpu"; : > "$WORK/fg"; : > "$WORK/wc"
  for ((i = 0; i < ROUNDS; i++)); do
    "$BENCH" lines "$file" 2>&1 > /dev/null | awk -v idx="$WORK/idx" -v cpu="$WORK/cpu" -v fg="$WORK/fg" '
      /^full index/ { print $5 >> idx; sub(/.*CPU /, ""); sub(/ s.*/, ""); print $0 >> cpu }
      /^build/ { print $4 >> fg }'
    start=$(date +%s.%N); wc -l "$file" > /dev/null; end=$(date +%s.%N)
    awk -v s="$start" -v e="$end" -v mb="$mb" 'BEGIN { printf "%.1f\n", mb / (e - s) }' >> "$WORK/wc"
  done
  idx=$(median < "$WORK/idx"); fg=$(median < "$WORK/fg"); wc=$(median < "$WORK/wc")
  cpu=$(median < "$WORK/cpu")
  awk -v f="$(basename "$file")" -v mb="$mb" -v l="$lines" -v wcl="$wcl" -v idx="$idx" -v cpu="$cpu" -v fg="$fg" \
      -v wc="$wc" 'BEGIN {
    printf "%-24s %7.1f MB, %9d lines (wc -l %d) | index %6.1f MB/s (worker CPU %.2f s = %6.1f MB/s), foreground %6.1f MB/s | wc -l %7.1f MB/s | wc / index %.2f\n",
      f, mb, l, wcl, idx, cpu, mb / cpu, fg, wc, wc / idx }'
done
echo "load after: $(uptime)"
