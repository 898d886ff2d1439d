#!/usr/bin/env bash
# varkel-ui-bench hotkey (on an X display): every Super+F press reaches the
# main window's tray toggle, an even number of toggles leaves the window
# shown, the figure comes with the bare-grab peer and ratio, and an unknown
# option ends with usage and exit 2.
#
#   ui_bench_hotkey_test.sh VARKEL_UI_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
export HOME=$work XDG_CONFIG_HOME=$work/config
# Qt's X11 platform keeps one D-Bus buffer of libdbus's own until exit.
echo 'leak:libdbus-1.so' >lsan.supp
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$work/lsan.supp"
fail() { echo "FAIL: $*" >&2; exit 1; }

"$BENCH" hotkey --presses 4 >out.txt 2>err.txt || fail "run: $(cat out.txt err.txt)"
grep -qxF 'hot key: 4 toggles of 4 presses, 0 missed; window shown after an even count' out.txt ||
    fail "toggles: $(cat out.txt)"
grep -q '^press to toggle handled: mean .* ms, worst .* ms; bare Xlib grab mean .* ratio ' out.txt ||
    fail "latency report: $(cat out.txt)"

"$BENCH" hotkey --bogus 1 >/dev/null 2>err.txt
[ $? -eq 2 ] || fail "an unknown option did not end with usage"
echo ok
