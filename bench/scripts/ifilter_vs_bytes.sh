#!/usr/bin/env bash
# The per-file cost of the text-filter plug-in path: `varkel-bench search`
# over FILES small files read by the test plug-in (declared for ".zzq" in the
# Filters.reg beside the program, giving each file back as it reads it
# through the stream) against the same files as ".txt" through the "Bytes
# Filter". Each round runs both in turn (alternating which goes first) on a
# warm cache; prints the best and the median of the rounds and their ratio
# (plug-in / Bytes Filter).
#
#   bench/scripts/ifilter_vs_bytes.sh [BUILD_DIR] [ROUNDS] [FILES]
#
# The test plug-in is built with the tests (BUILD_DIR/tests/sources/filters).
set -euo pipefail
source "$(dirname "$(realpath "${BASH_SOURCE[0]}")")/timing.sh"
BUILD=${1:-build}
ROUNDS=${2:-5}
FILES=${3:-10000}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/bin" "$WORK/lib" "$WORK/plugin" "$WORK/bytes"
cp "$BUILD/bench/varkel-bench" "$WORK/bin/"
cp "$BUILD/tests/sources/filters/libtest_ifilter.so" "$WORK/lib/"
chmod 0644 "$WORK/lib/libtest_ifilter.so"

"$(dirname "$(realpath "${BASH_SOURCE[0]}")")/../../tests/sources/filters/write_filters_reg.sh" \
  "$WORK/bin/Filters.reg" zzq "Test Plug-in" "$WORK/lib/libtest_ifilter.so"

# Small files of made-up words; "quetzalcoatl" only in the last one.
for i in $(seq 1 "$FILES"); do
  text="file $i alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu"
  [[ $i == "$FILES" ]] && text="$text quetzalcoatl"
  printf '%s\n' "$text" > "$WORK/plugin/f$i.zzq"
  printf '%s\n' "$text" > "$WORK/bytes/f$i.txt"
done
unset VARKEL_TEST_IFILTER_SCRIPT VARKEL_TEST_IFILTER_LOG
BENCH="$WORK/bin/varkel-bench"
[[ $("$BENCH" search quetzalcoatl "$WORK/plugin" 2>/dev/null) == "$WORK/plugin/f$FILES.zzq" ]] ||
  { echo "the plug-in path does not find the word" >&2; exit 1; }

plugin=() bytes=()
for round in $(seq 1 "$ROUNDS"); do
  if (( round % 2 )); then
    plugin+=("$(time_of "$BENCH" search quetzalcoatl "$WORK/plugin")")
    bytes+=("$(time_of "$BENCH" search quetzalcoatl "$WORK/bytes")")
  else
    bytes+=("$(time_of "$BENCH" search quetzalcoatl "$WORK/bytes")")
    plugin+=("$(time_of "$BENCH" search quetzalcoatl "$WORK/plugin")")
  fi
done
read -r pb pm <<<"$(stats "${plugin[@]}")"
read -r bb bm <<<"$(stats "${bytes[@]}")"
echo "search, $FILES files: plug-in best $pb s median $pm s; Bytes Filter best $bb s median $bm s"
awk -v a="$pb" -v b="$bb" -v c="$pm" -v d="$bm" \
  'BEGIN { printf "ratio plug-in / Bytes Filter: best %.2f, median %.2f\n", a / b, c / d }'
