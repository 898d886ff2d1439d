#!/usr/bin/env bash
# The hex editor's rows of a file as text (varkel-bench hexdump) against xxd
# and hexdump -C on the same file, all into /dev/null from a warm page cache
# (the best of three runs; hexdump -C, some ten times slower, runs once);
# prints MB/s and the speed-up over each peer.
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
