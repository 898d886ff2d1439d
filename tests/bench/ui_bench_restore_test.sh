#!/usr/bin/env bash
# varkel-ui-bench restore: two two-panel windows and two viewers give four
# records at close, and all four windows stand again after the restore;
# an unknown option ends with usage and exit 2.
#
#   ui_bench_restore_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BENCH" restore --windows 2 --files 50 --mb 1 >out.txt 2>err.txt ||
    fail "run: $(cat out.txt err.txt)"
grep -qxF 'windows: 2 two-panel over 50 files each, 2 viewers of 1 MB' out.txt ||
    fail "setup: $(cat out.txt)"
grep -q '^recording at close: .* ms, 4 records$' out.txt || fail "recording: $(cat out.txt)"
grep -q '^restore to every window standing: .* ms, 4 windows$' out.txt ||
    fail "restore: $(cat out.txt)"

"$BENCH" restore --bogus 1 >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "an unknown option did not end with usage"
echo ok
