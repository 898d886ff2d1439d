#!/usr/bin/env bash
# varkel-bench hexdump prints each row of a file once, as xxd does: files
# smaller than the editor's page of rows, of a page and a byte, and of sizes
# that are no multiple of a page (40,000 bytes: 2,500 rows).
#
#   bench_hexdump_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for n in 0 15 16 16385 40000; do
  head -c "$n" /dev/urandom > "$work/$n.bin"
  /usr/bin/python3 "$here/../../bench/scripts/hexdump_check.py" "$BENCH" "$work/$n.bin" ||
    { echo "FAIL: $n bytes" >&2; exit 1; }
done
echo ok
