#!/usr/bin/env bash
# varkel-ui-bench options and projectsettings: every figure is printed, the
# drop reaches the stand-in main window once per round, and an unknown
# option ends with usage and exit 2.
#
#   ui_bench_options_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME="$work" XDG_CONFIG_HOME="$work/config"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BENCH" options --rounds 2 >out.txt 2>err.txt || fail "options: $(cat out.txt err.txt)"
grep -q '^options dialog (.* extensions), constructor to first paint: .* s$' out.txt ||
    fail "full report: $(cat out.txt)"
grep -q '^options dialog search-only, constructor to first paint: .* s$' out.txt ||
    fail "search-only report: $(cat out.txt)"
grep -q '^quick-launch drop of 100 files, stored and 1144 sent: .* ms$' out.txt ||
    fail "drop report: $(cat out.txt)"

"$BENCH" projectsettings --folders 500 --rounds 2 >out.txt 2>err.txt ||
    fail "projectsettings: $(cat out.txt err.txt)"
grep -q '^project settings dialog with 500 folders, constructor to first paint: .* s$' out.txt ||
    fail "project report: $(cat out.txt)"

for command in options projectsettings; do
    "$BENCH" $command --bogus 1 >/dev/null 2>err.txt
    [ $? -eq 2 ] || fail "$command: an unknown option did not end with usage"
done
echo ok
