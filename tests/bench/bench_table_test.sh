#!/usr/bin/env bash
# varkel-bench table: a CSV of more rows than are shown at once is read in
# its two stages and written back byte for byte; a file that is not there
# and a target that cannot be made end with a message and a non-zero exit.
#
#   bench_table_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

for i in $(seq 1 2500); do printf '%d,"a, %d","say ""x""",\r\n' "$i" "$i"; done >in.csv
"$BENCH" table load in.csv >rows.txt 2>err.txt || fail "load: $(cat err.txt)"
grep -qxF '2500 rows, 4 columns' rows.txt || fail "rows: $(cat rows.txt)"
grep -q '^first rows: ' err.txt || fail "no first-rows time in: $(cat err.txt)"
grep -q '^complete: ' err.txt || fail "no complete time in: $(cat err.txt)"
"$BENCH" table save in.csv out.csv 2>err.txt || fail "save: $(cat err.txt)"
cmp -s in.csv out.csv || fail "the written file differs from the one read"

if "$BENCH" table load missing.csv >/dev/null 2>err.txt; then fail "a missing file loaded"; fi
if "$BENCH" table save in.csv nowhere/out.csv 2>err.txt; then fail "saved nowhere"; fi
grep -q "Cannot open '.*nowhere/out.csv': No such file or directory" err.txt || fail "save nowhere: $(cat err.txt)"
echo ok
