#!/usr/bin/env bash
# varkel-bench rslt: a folder listed into a results file and read back
# prints the folder's entries and the flat flag; a damaged file and an
# unwritable target are refused with a message and a non-zero exit.
#
#   bench_rslt_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

mkdir -p "$work/d/sub"
: > "$work/d/a.txt"
: > "$work/d/b c.txt"

"$BENCH" rslt --save "$work/out.rslt" "$work/d" 2>err.txt || fail "save: $(cat err.txt)"
"$BENCH" rslt --load "$work/out.rslt" >names.txt 2>err.txt || fail "load: $(cat err.txt)"
printf '%s\n' 'a.txt' 'b c.txt' 'sub' >want.txt
sort names.txt | cmp -s - want.txt || fail "rows: $(cat names.txt)"
grep -qxF 'flat: 0' err.txt || fail "no flat line in: $(cat err.txt)"

# The flag byte of a one-level listing.
head -c 1 "$work/out.rslt" | cmp -s - <(printf '\0') || fail "flag byte"

printf '\7' >"$work/bad.rslt"
if "$BENCH" rslt --load "$work/bad.rslt" >/dev/null 2>err.txt; then fail "bad file read"; fi
grep -q 'cannot read the results file' err.txt || fail "bad file: $(cat err.txt)"
if "$BENCH" rslt --save "$work/nowhere/x.rslt" "$work/d" 2>err.txt; then fail "save nowhere"; fi
grep -q 'CreateFile failed with error 2' err.txt || fail "save nowhere: $(cat err.txt)"
echo ok
