#!/usr/bin/env bash
# varkel-bench archive: create, list and extract from the command line, the
# exit status being the operation's result; a decompression bomb extracted
# into a small tmpfs fails and leaves nothing behind (when this machine lets
# a test mount one in its own mount namespace).
#
#   bench_archive_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
status() { "$@" >out.txt 2>err.txt; echo $?; }

mkdir -p src/sub
printf 'alpha\n' > src/a.txt
printf 'bravo\n' > src/sub/b.txt
[[ $(status "$BENCH" archive create --format zip a.zip src a.txt sub) == 0 ]] || fail "create: $(cat err.txt)"
7z t a.zip >/dev/null || fail "7z t a.zip"
[[ $(status "$BENCH" archive create --format zip a.zip src a.txt) == 1 ]] || fail "an existing archive"
[[ $(status "$BENCH" archive list a.zip sub) == 0 ]] || fail "list"
[[ $(cat out.txt) == $'\n/b.txt' ]] || fail "list sub: $(cat out.txt)"
[[ $(status "$BENCH" archive list missing.zip) == 1 ]] || fail "list of a missing archive"
[[ $(status "$BENCH" archive extract out a.zip/sub/b.txt) == 0 ]] || fail "extract"
cmp -s out/sub/b.txt src/sub/b.txt || fail "extracted content"
[[ $(status "$BENCH" archive extract out a.zip/nothing) == 1 ]] || fail "a missing item"
[[ $(status "$BENCH" archive) == 2 ]] || fail "usage"

head -c 3000000 /dev/urandom > src/big.bin
[[ $(status "$BENCH" archive create --format 7z --level 1 --password PASS --he --volume 1048576 v.7z src big.bin) == 0 ]] \
  || fail "volumes: $(cat err.txt)"
[[ -f v.7z.001 && -f v.7z.003 && ! -e v.7z.004 && ! -e v.7z ]] || fail "volumes: $(ls)"
7z t -pPASS v.7z.001 >/dev/null || fail "7z t of the volumes"

# 64 MiB of zeros into a 4 MiB tmpfs.
head -c 67108864 /dev/zero > zeros.bin
7z a -bso0 -bsp0 -tzip bomb.zip zeros.bin >/dev/null || fail "bomb"
rm zeros.bin
mkdir small
if unshare -m true 2>/dev/null; then
  unshare -m bash -c '
    mount -t tmpfs -o size=4m none small || exit 77
    printf keep > small/keep.txt
    "$0" archive extract small bomb.zip/zeros.bin >/dev/null 2>&1
    rc=$?
    [[ $rc == 1 ]] || { echo "FAIL: bomb exit $rc" >&2; exit 1; }
    [[ $(ls -A small) == keep.txt && $(cat small/keep.txt) == keep ]] || { echo "FAIL: left $(ls -A small)" >&2; exit 1; }
  ' "$BENCH"
  rc=$?
  [[ $rc == 0 || $rc == 77 ]] || exit 1
fi
echo ok
