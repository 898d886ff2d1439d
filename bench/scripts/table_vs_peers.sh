#!/usr/bin/env bash
# The table editor's reading and CSV writing against tools that read a CSV
# and write it again, on one generated file, in the same run.
#
#   bench/scripts/table_vs_peers.sh VARKEL_BENCH [MEGABYTES] [WORKDIR]
#
# Makes a CSV of MEGABYTES (default 1024): 10 columns, a header line, quoted
# fields holding commas and quotes, about 10% of the rows with non-ASCII
# (UTF-8) text. Then, each warm (run once before it is timed):
#   varkel-bench table load   first rows, complete table, peak memory
#   varkel-bench table save   whole load and CSV write
#   python3 csv.reader -> csv.writer
#   sqlite3 :memory: .import --csv, then the table written as CSV
#   csvformat (csvkit)
#   mlr --csv cat (miller)
# and prints for each the wall-clock seconds, the CPU seconds (user and
# system: on a shared machine the steadier measure), the peak memory per
# input byte and the ratios of the peer to varkel's save in both. Every tool runs at nice 19, the priority of the table's
# own reader thread, so that a busy machine slows them alike. miller keeps
# records in memory as it pleases (about 12 bytes per input byte): it runs
# with an address-space cap of MLR_CAP_KB (8 GB), and again with
# --records-per-batch 100 when the cap stops it.
set -euo pipefail
BENCH=$(realpath "$1")
MB=${2:-1024}
WORK=${3:-$(mktemp -d)}
mkdir -p "$WORK"
IN="$WORK/table.csv"
OUT="$WORK/out.csv"

if [[ ! -s "$IN" ]] || (( $(stat -c %s "$IN") < MB * 1000000 )); then
  /usr/bin/python3 - "$IN" "$MB" <<'PY'
import csv, random, sys
path, mb = sys.argv[1], int(sys.argv[2])
rng = random.Random(82)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(3, 10)))
         for _ in range(3000)]
wide = ['Иван', 'Москва', 'Zürich', 'café', 'Ελλάδα', 'naïve', 'Łódź', 'Straße']
target = mb * 1024 * 1024
with open(path, 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, lineterminator='\r\n')
    w.writerow(['id', 'name', 'city', 'price', 'qty', 'date', 'code', 'note', 'flag', 'tail'])
    i = 0
    while f.tell() < target:
        rows = []
        for _ in range(10000):
            i += 1
            city = rng.choice(wide) if rng.random() < 0.1 else rng.choice(words)
            rows.append([i, rng.choice(words) + ', ' + rng.choice(words), city,
                         '%.2f' % (rng.random() * 1000), rng.randint(0, 500),
                         '2024-%02d-%02d' % (rng.randint(1, 12), rng.randint(1, 28)),
                         rng.choice(words).upper(),
                         'say "' + rng.choice(words) + '"' if rng.random() < 0.2 else rng.choice(words),
                         rng.choice(['Y', 'N', '']), rng.choice(words)])
        w.writerows(rows)
PY
fi
SIZE=$(stat -c %s "$IN")

run() { # name command... ; warm run, then timed: prints "name seconds cpu-seconds peak-kb"
  local name=$1
  shift
  nice -n 19 "$@" > /dev/null 2>&1 || true
  local start end
  start=$(date +%s.%N)
  nice -n 19 /usr/bin/time -f "%U %S %M" -o "$WORK/mem" "$@" > /dev/null 2> "$WORK/err" ||
    { echo "$name failed" >&2; cat "$WORK/err" >&2; return 1; }
  end=$(date +%s.%N)
  printf '%s %s %s\n' "$name" "$(awk -v a="$end" -v b="$start" 'BEGIN { printf "%.3f", a - b }')" \
    "$(awk '{ printf "%.2f %s", $1 + $2, $3 }' "$WORK/mem")"
}

echo "input: $SIZE bytes"
nice -n 19 "$BENCH" table load "$IN" > /dev/null 2>&1 || true
nice -n 19 "$BENCH" table load "$IN" 2>&1 | sed 's/^/varkel load: /'
results=()
results+=("$(run varkel-save "$BENCH" table save "$IN" "$OUT")")
results+=("$(run python-csv /usr/bin/python3 -c '
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8", errors="surrogateescape") as i, \
     open(sys.argv[2], "w", newline="", encoding="utf-8", errors="surrogateescape") as o:
    w = csv.writer(o, lineterminator="\r\n")
    for row in csv.reader(i):
        w.writerow(row)
' "$IN" "$OUT")")
results+=("$(run sqlite3 sqlite3 :memory: ".import --csv $IN t" ".mode csv" ".once $OUT" "select * from t")")
results+=("$(run csvformat sh -c "csvformat '$IN' > '$OUT'")")
MLR_CAP_KB=${MLR_CAP_KB:-8000000}
if line=$(run mlr sh -c "ulimit -v $MLR_CAP_KB; mlr --csv cat '$IN' > '$OUT'"); then
  results+=("$line")
else
  results+=("$(run mlr-batch100 sh -c "mlr --csv --records-per-batch 100 cat '$IN' > '$OUT'")")
fi

ours=$(printf '%s\n' "${results[0]}" | awk '{print $2}')
oursCpu=$(printf '%s\n' "${results[0]}" | awk '{print $3}')
printf '%-14s %9s %9s %10s %12s %12s\n' tool seconds cpu "peak/byte" "peer/varkel" "cpu ratio"
for r in "${results[@]}"; do
  set -- $r
  awk -v n="$1" -v s="$2" -v c="$3" -v kb="$4" -v size="$SIZE" -v ours="$ours" -v oc="$oursCpu" \
    'BEGIN { printf "%-14s %9.3f %9.2f %10.2f %12.2f %12.2f\n", n, s, c, kb * 1024 / size, s / ours, c / oc }'
done
