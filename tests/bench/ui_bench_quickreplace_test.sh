#!/usr/bin/env bash
# varkel-ui-bench quickreplace: Replace All through the find dialog into an
# editor gives the bytes vim and sed give in every round, the source file stays as it was, and a
# missing file or a word that is no plain word ends with usage and exit 2.
#
#   ui_bench_quickreplace_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

for i in $(seq 1 3000); do printf 'line %d apple Apple pineapple apples\n' "$i"; done >in.txt
cp in.txt keep.txt
"$BENCH" quickreplace in.txt apple pear --rounds 2 >out.txt 2>err.txt ||
    fail "run: $(cat out.txt err.txt)"
grep -q '^quickreplace: replace all and save .* s, vim -es .* s, ratio .*; outputs identical$' out.txt ||
    fail "report: $(cat out.txt)"
grep -q '^quickreplace: replace all and save .* s (replace all alone .* s), sed -i .* s, ratio .*$' out.txt ||
    fail "sed report: $(cat out.txt)"
# The editor is measured as a user sees it: 3,000 lines and the empty one
# after the last break, none cut by a wrap (a window without width would
# cut every character).
[ "$(grep -c 'lines shown 3001, after 3001)' out.txt)" -eq 2 ] ||
    fail "lines: $(cat out.txt)"
cmp -s in.txt keep.txt || fail "the source file changed"

"$BENCH" quickreplace missing.txt apple pear >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "a missing file did not end with usage"
"$BENCH" quickreplace in.txt 'a.c' pear >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "a pattern word did not end with usage"
echo ok
