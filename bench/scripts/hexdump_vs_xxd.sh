#!/usr/bin/env bash
# The hex editor's rows of a file as text (varkel-bench hexdump) against xxd
# and hexdump -C on the same file, all into /dev/null from a warm page cache
# (the best of three runs; hexdump -C, some ten times slower, runs once);
# prints MB/s and the speed-up over each peer. First the rows themselves are
# checked against xxd's (hexdump_check.py): on the file, and on files whose
# size is not a multiple of the editor's page of rows; a difference ends the
# script with an error.
# Without FILE it makes 1 GiB of random bytes in a private folder.
#   nice bench/scripts/hexdump_vs_xxd.sh build-release/bench/varkel-bench [FILE]
set -euo pipefail
bench=$1
file=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/timing.sh"
if [[ -z $file ]]; then
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  file=$tmp/random.bin
  head -c 1073741824 /dev/urandom > "$file"
fi
size=$(stat -c %s "$file")
checks=$(mktemp -d)
for n in 0 1 15 16 16383 16384 16385 40000 1000000; do
  head -c "$n" /dev/urandom > "$checks/random-$n.bin"
  "$here/hexdump_check.py" "$bench" "$checks/random-$n.bin" || { rm -rf "$checks"; exit 1; }
done
rm -rf "$checks"
"$here/hexdump_check.py" "$bench" "$file"
best() { # command... ; best of three warm runs, in seconds
  local runs=()
  "$@" > /dev/null 2>&1
  for _ in 1 2 3; do runs+=("$(time_of "$@")"); done
  stats "${runs[@]}" | cut -d' ' -f1
}
ours=$(best "$bench" hexdump "$file")
xxd_s=$(best xxd "$file")
hexdump_s=$(time_of hexdump -C "$file")
rate() { awk -v s="$1" -v n="$size" 'BEGIN { printf "%.1f MB/s", n / 1048576 / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2fx", a / b }'; }
echo "varkel-bench hexdump: ${ours} s, $(rate "$ours")"
echo "xxd:                  ${xxd_s} s, $(rate "$xxd_s") (hexdump is $(ratio "$xxd_s" "$ours") as fast)"
echo "hexdump -C:           ${hexdump_s} s, $(rate "$hexdump_s") (hexdump is $(ratio "$hexdump_s" "$ours") as fast)"
