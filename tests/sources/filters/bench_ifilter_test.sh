#!/usr/bin/env bash
# varkel-bench search reads files through a text-filter plug-in that the
# Filters.reg of its settings folder (the program's own folder) declares for
# a made-up extension: the word the plug-in gives is found in a file that
# does not hold it, and nowhere when the registry is gone or others could
# change it.
#
#   bench_ifilter_test.sh VARKEL_BENCH TEST_PLUGIN
set -uo pipefail
BENCH=$1
PLUGIN=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/lib" "$work/docs"
cp "$BENCH" "$work/bin/varkel-bench"
cp "$PLUGIN" "$work/lib/libtest_ifilter.so"
chmod 0644 "$work/lib/libtest_ifilter.so"
printf 'nothing to see\n' > "$work/docs/a.zzq"
printf 'nothing either\n' > "$work/docs/b.txt"

fail() { echo "FAIL: $*" >&2; exit 1; }

"$(dirname "$0")/write_filters_reg.sh" "$work/bin/Filters.reg" zzq "Test Plug-in" \
  "$work/lib/libtest_ifilter.so"

export VARKEL_TEST_IFILTER_SCRIPT=$'chunk 0 text\ntext 0 - the quokkaword inside'
search() { "$work/bin/varkel-bench" search quokkaword "$work/docs" 2>"$work/err.txt"; }

out=$(search) || fail "search failed: $(cat "$work/err.txt")"
grep -qx "$work/docs/a.zzq" <<<"$out" || fail "a.zzq not found through the plug-in: $out"
! grep -q "b.txt" <<<"$out" || fail "b.txt found: $out"

chmod 0664 "$work/bin/Filters.reg"
out=$(search)
! grep -q "a.zzq" <<<"$out" || fail "a registry file others may change was read: $out"

rm "$work/bin/Filters.reg"
out=$(search)
! grep -q "a.zzq" <<<"$out" || fail "found without the registry file: $out"
exit 0
