#!/usr/bin/env bash
# varkel-ui-bench stalledreport: the report reaches the stalled server once
# per round, the timer figure comes with its idle peer and ratio, the abort
# is reported, and an unknown option ends with usage and exit 2.
#
#   ui_bench_stalledreport_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BENCH" stalledreport --rounds 2 --span 400 >out.txt 2>err.txt ||
    fail "run: $(cat out.txt err.txt)"
grep -qxF 'stalled server: 2 requests taken, none answered' out.txt ||
    fail "requests: $(cat out.txt)"
grep -q '^50 ms timer longest lateness: .* ms during a stalled send; .* ms idle; ratio ' out.txt ||
    fail "timer report: $(cat out.txt)"
grep -q "^of which the first send (loading the transfer library): .* ms; later sends worst .* ms$" out.txt ||
    fail "first send: $(cat out.txt)"
grep -q '^abort at exit: worst .* ms$' out.txt || fail "abort report: $(cat out.txt)"

"$BENCH" stalledreport --bogus 1 >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "an unknown option did not end with usage"
echo ok
