#!/usr/bin/env bash
# varkel-bench names start paths that do not exist, one line each on
# standard error, and exits non-zero when nothing is left to walk; an empty
# folder that does exist still walks and still builds an index.
#
#   bench_paths_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

# command | exit status wanted (0 or "non-zero") | line wanted on stderr
check() {
  local want=$1 line=$2
  shift 2
  "$@" >out.txt 2>err.txt
  local rc=$?
  if [[ $want == 0 ]]; then
    [[ $rc == 0 ]] || fail "$*: exit $rc, want 0: $(cat err.txt)"
  else
    [[ $rc != 0 ]] || fail "$*: exit 0, want non-zero"
  fi
  if [[ -n $line ]]; then
    grep -qxF "$line" err.txt || fail "$*: no line '$line' in: $(cat err.txt)"
  fi
  ! grep -q "error 0" err.txt || fail "$*: $(cat err.txt)"
}

missing="$work/no/such/thing"
check non-zero "no such file or folder: $missing" "$BENCH" walk "$missing"
check non-zero "no such file or folder: $missing" "$BENCH" search word "$missing"
check non-zero "no such file or folder: $missing" "$BENCH" index --out a.idx "$missing"
check non-zero "no such file or folder: $missing" "$BENCH" dupes --by size "$missing"
check non-zero "no such file or folder: missing" "$BENCH" sizes missing
[[ ! -e a.idx ]] || fail "an index was written for nothing"
# One path missing, one there: the walk goes on over what is there.
check 0 "no such file or folder: $missing" "$BENCH" walk empty "$missing"
# No resource at all: an empty folder still gives an index.
check 0 "" "$BENCH" index --out b.idx empty
[[ -s b.idx ]] || fail "no index for an empty folder"
check 0 "" "$BENCH" search --index b.idx word
# An unknown --by value is an error, never taken for a path.
check non-zero "unknown --by value: empty (size, timesize, crc32 or md5)" "$BENCH" dupes --by empty empty

# Overlapping start paths: each has its line, with its unit and the path
# made absolute where it came in; the totals count every file once.
mkdir -p tree/inner
printf '12345' > tree/a
printf '1234567' > tree/inner/b
check 0 "" "$BENCH" sizes tree tree/inner tree
grep -qxF "12 bytes	$PWD/tree" out.txt || fail "sizes: no line for tree in: $(cat out.txt)"
grep -qxF "7 bytes	$PWD/tree/inner" out.txt || fail "sizes: no line for tree/inner in: $(cat out.txt)"
grep -q "^sizes: 2 files, 1 folders, 0 streams; Collected Size: 12 bytes;" err.txt ||
  fail "sizes: the totals count a file twice: $(cat err.txt)"
for f in out.txt err.txt; do
  [[ ! -s $f || $(tail -c 1 "$f" | od -An -c | tr -d ' ') == '\n' ]] || fail "$f does not end its last line"
done
echo "bench paths: ok"
