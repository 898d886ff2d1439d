#!/usr/bin/env bash
# Repeats, after a failed test run, what failed: the name and the whole output
# of each failing test of every build folder that ran tests, and the pictures
# the failing scenarios and tests left, so that a CI log ends with the cause
# instead of burying it among thousands of passing lines.
set -uo pipefail
cd "$(dirname "$0")/.."

for build in build build-tsan; do
  failed="$build/Testing/Temporary/LastTestsFailed.log"
  log="$build/Testing/Temporary/LastTest.log"
  [[ -s "$failed" ]] || continue
  echo "=================== failed in $build ==================="
  sed 's/^[0-9]*:/  /' "$failed"
  while IFS=: read -r _ name; do
    echo "------------------- $name -------------------"
    # Each test's part of the log starts with "N/M Testing: NAME" and ends
    # with the line of dashes after its result.
    awk -v name="$name" '
      $0 ~ /^[0-9]+\/[0-9]+ Testing: / { printing = ($3 == name) }
      printing { print }
      printing && /^"[^"]*" end time:/ { printing = 0 }
    ' "$log" | tail -n 400
  done < "$failed"
done

artifacts=build/test-artifacts
if [[ -d "$artifacts" ]]; then
  echo "=================== pictures of failures ($artifacts) ==================="
  find "$artifacts" -name '*failed*' -printf '  %f\n' | sort
  echo "  ($(find "$artifacts" -name '*.png' | wc -l) pictures in all)"
fi
