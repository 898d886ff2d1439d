#!/usr/bin/env bash
# varkel-bench console: a line typed at a hidden shell comes back as the
# shell's screen, with the line's output under it; the shell's folder at the
# start is the one it was started in. Both shells the console is used with.
#
#   bench_console_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

for shell in /bin/dash /bin/bash; do
  HOME="$work" PS1='bench$ ' ENV= "$BENCH" console --shell "$shell" --type 'echo sum-$((20+22)); pwd' \
    >screen.txt 2>err.txt || fail "$shell: $(cat err.txt)"
  grep -qx 'sum-42' screen.txt || fail "$shell: no output in: $(cat screen.txt)"
  grep -qxF "$work" screen.txt || fail "$shell: not started in $work: $(cat screen.txt)"
done

# Asked for nothing to type: a usage line, and no console.
if "$BENCH" console >/dev/null 2>err.txt; then fail "ran without --type"; fi
grep -q 'usage' err.txt || fail "no usage: $(cat err.txt)"
exit 0
