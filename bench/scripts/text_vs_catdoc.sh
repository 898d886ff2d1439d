#!/usr/bin/env bash
# Times `varkel-bench text` against catdoc, catppt and xls2csv (package
# catdoc, a bench peer, not a CI dependency) on the same Word, RTF and
# PowerPoint files of about MEGABYTES each, written by `varkel-bench
# makedocs`, and an Excel workbook of 65,000 rows written by xlwt
# (python3-xlwt) at about the same size (at least 20 MB: 65,000 rows of a
# dozen cells; fewer rows when less is asked for). Each
# round runs both tools on each file in turn on a warm cache, as whole
# processes, with their text to /dev/null; the best of the rounds is
# printed as MB/s of input with the ratio (ours / peer time; below 1 means
# faster).
#
#   bench/scripts/text_vs_catdoc.sh [BUILD_DIR] [WORK_DIR] [MEGABYTES] [ROUNDS]
set -euo pipefail
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-text-bench}
MB=${3:-10}
ROUNDS=${4:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
for tool in catdoc catppt xls2csv; do
  command -v "$tool" >/dev/null || { echo "needs $tool (apt-get install catdoc)" >&2; exit 1; }
done
mkdir -p "$WORK"
"$BENCH" makedocs "$WORK" "$MB"
# Each row: five strings (three of them unique, in the shared-string
# table), six fractions, two integers and a date; wider rows for more than
# 20 MB.
/usr/bin/python3 - "$WORK/bench.xls" "$MB" <<'PY'
import datetime, sys, xlwt
path, mb = sys.argv[1], float(sys.argv[2])
rows = 65000 if mb >= 20 else max(1000, int(65000 * mb / 20))
groups = max(1, round(mb / 20))
words = ['Съешь', 'же', 'ещё', 'этих', 'мягких', 'французских', 'булок', 'quick', 'brown',
         'fox', 'jumps', 'over', 'the', 'lazy', 'dog', 'да', 'выпей', 'чаю']
wb = xlwt.Workbook(encoding='utf-8')
ws = wb.add_sheet('Bench')
date = xlwt.easyxf(num_format_str='M/D/YY')
start = datetime.date(2000, 1, 1)
for r in range(rows):
    row = ws.row(r)
    for g in range(groups):
        c = g * 14
        w = [words[(r * 7 + g * 5 + k * 3) % len(words)] for k in range(4)]
        row.write(c, '%s %s %d' % (w[0], w[1], r))
        row.write(c + 1, '%s строка %d.%d' % (w[2], r, g))
        row.write(c + 2, '%s %d' % (w[3], r * 13 + g))
        row.write(c + 3, w[3])
        row.write(c + 4, w[1])
        for k in range(6):
            row.write(c + 5 + k, r * 1.25 + k / 3.0)
        row.write(c + 11, r * 3 + g)
        row.write(c + 12, -r)
        row.write(c + 13, start + datetime.timedelta(days=r % 9000), date)
    if r % 1000 == 999:
        ws.flush_row_data()
wb.save(path)
PY

best() { # command... ; prints the best wall time of ROUNDS runs in seconds
  local best="" t start end
  for ((r = 0; r < ROUNDS; r++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
  done
  echo "$best"
}

printf '%-10s %10s %12s %12s %8s\n' file MB "ours MB/s" "peer MB/s" ratio
for kind in doc rtf ppt xls; do
  file="$WORK/bench.$kind"
  peer=catdoc
  [[ $kind == ppt ]] && peer=catppt
  [[ $kind == xls ]] && peer=xls2csv
  size=$(stat -c %s "$file")
  ours=$(best "$BENCH" text "$file")
  theirs=$(best "$peer" -d cp1251 "$file")
  printf '%-10s %10.1f %12.1f %12.1f %8.2f\n' "bench.$kind" "$(echo "$size / 1000000" | bc -l)" \
    "$(echo "$size / 1000000 / $ours" | bc -l)" "$(echo "$size / 1000000 / $theirs" | bc -l)" \
    "$(echo "$ours / $theirs" | bc -l)"
done
