#!/usr/bin/env bash
# The table's reading of a CSV of 1,000,000 rows and 10 columns against
# peers that read the same file in the same run, once each: varkel-bench
# table load (the first rows and the whole table, as a window opens it),
# mlr --icsv --ocsv cat, sqlite3 :memory: .import and Python's csv module
# (its rows kept in a list, as a table keeps them). Each line gives the
# wall-clock seconds and the peak memory (resident, /usr/bin/time).
# Then the memory of files of long quoted cells (10 MB and 100 MB over many
# lines, ten cells of 10 MB) against the bound of 4 times the file and
# 200 MB, and, with VARKEL_UI_BENCH set, the table window's sorts of the
# same file against sort (the fourth column typed floating point against
# sort -g).
#
#   bench/scripts/table_load_vs_peers.sh VARKEL_BENCH [WORKDIR]
set -euo pipefail
BENCH=$(realpath "$1")
WORK=${2:-$(mktemp -d)}
mkdir -p "$WORK"
IN="$WORK/million.csv"
echo "load: $(uptime | sed 's/.*load average: //')"

if [[ ! -s "$IN" ]]; then
  /usr/bin/python3 - "$IN" <<'PY'
import csv, random, sys
rng = random.Random(104)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(3, 9)))
         for _ in range(2000)]
with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\r\n')
    for i in range(1000000):
        w.writerow([i, rng.choice(words), rng.randint(0, 100000), '%.4g' % (rng.random() * 10 ** rng.randint(-3, 6)),
                    rng.choice(words) + ', ' + rng.choice(words), '2024-%02d-%02d' % (rng.randint(1, 12), rng.randint(1, 28)),
                    rng.choice(words).upper(), 'say "' + rng.choice(words) + '"' if rng.random() < 0.1 else rng.choice(words),
                    rng.choice(['Y', 'N', '']), rng.randint(-500, 500)])
PY
fi
SIZE=$(stat -c %s "$IN")
echo "input: 1,000,000 rows, 10 columns, $SIZE bytes"

run() { # name command... : "name seconds peak-MB"
  local name=$1
  shift
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" > /dev/null 2> "$WORK/err" ||
    { echo "$name failed: $(tail -3 "$WORK/err")"; return 0; }
  awk -v n="$name" '{ printf "%-14s %8.2f s %9.1f MB\n", n, $1, $2 / 1024 }' "$WORK/time"
}
run varkel "$BENCH" table load "$IN"
grep -E '^(first rows|complete)' "$WORK/err" | sed 's/^/  varkel /'
run mlr mlr --icsv --ocsv cat "$IN"
run sqlite3 sqlite3 :memory: ".import --csv $IN t"
run python-csv /usr/bin/python3 -c '
import csv, sys
csv.field_size_limit(sys.maxsize)
with open(sys.argv[1], newline="", encoding="utf-8", errors="surrogateescape") as f:
    rows = list(csv.reader(f))
' "$IN"

echo "memory of long quoted cells (bound: 4 x file + 200 MB):"
/usr/bin/python3 - "$WORK" <<'PY'
import os, sys
d = sys.argv[1]
line = b'x' * 78 + b'\r\n'
def cell(mb):
    return b'"' + line * (mb * 1024 * 1024 // len(line)) + b'"'
for name, parts in (('quoted-10mb.csv', [b'a,' + cell(10) + b'\r\n']),
                    ('quoted-100mb.csv', [b'a,' + cell(100) + b'\r\nb,c\r\n']),
                    ('ten-10mb.csv', [b'%d,' % i + cell(10) + b'\r\n' for i in range(10)])):
    path = os.path.join(d, name)
    if not os.path.exists(path):
        with open(path, 'wb') as f:
            for p in parts:
                f.write(p)
PY
for f in quoted-10mb.csv quoted-100mb.csv ten-10mb.csv; do
  size=$(stat -c %s "$WORK/$f")
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$BENCH" table load "$WORK/$f" > "$WORK/rows" 2>/dev/null
  read -r secs kb < "$WORK/time"
  awk -v f="$f" -v s="$size" -v kb="$kb" -v t="$secs" -v rows="$(cat "$WORK/rows")" 'BEGIN {
    peak = kb * 1024; bound = 4 * s + 200 * 1048576
    printf "  %-18s %6.1f MB  %6.2f s  peak %7.1f MB (%.2f per byte)  bound %7.1f MB  %s  [%s]\n",
      f, s / 1048576, t, peak / 1048576, peak / s, bound / 1048576, peak <= bound ? "within" : "OVER", rows }'
done

if [[ -n ${VARKEL_UI_BENCH:-} ]]; then
  echo "table window (varkel-ui-bench table) against sort:"
  QT_QPA_PLATFORM=offscreen "$VARKEL_UI_BENCH" table "$IN"
fi
