#!/usr/bin/env bash
# varkel-ui-bench findstyles: every style switch is taken, the drive popup
# shows all 51 drives, each figure comes with its peer and ratio, and an
# unknown option ends with usage and exit 2.
#
#   ui_bench_findstyles_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BENCH" findstyles --switches 8 --opens 3 >out.txt 2>err.txt || fail "run: $(cat out.txt err.txt)"
grep -q '^style switch: mean .* ms, worst .* ms; repaint alone mean .* ratio ' out.txt ||
    fail "style report: $(cat out.txt)"
grep -qxF 'drive popup: 51 items' out.txt || fail "drive items: $(cat out.txt)"
grep -q '^drive popup open: mean .* ms; plain QMenu mean .* ratio ' out.txt ||
    fail "popup report: $(cat out.txt)"

"$BENCH" findstyles --bogus 1 >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "an unknown option did not end with usage"
echo ok
