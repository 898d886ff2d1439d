#!/usr/bin/env bash
# Replays seeds through a fuzz target built with FuzzReplayMain.cpp: every
# file named, and every file of each folder named (as a shell's * would,
# leaving out those whose name starts with a dot, write-seeds.sh's mark
# among them). A folder without a seed fails the run, which would otherwise
# pass having checked nothing.
#
#   replay.sh PROGRAM FILE_OR_FOLDER...
set -euo pipefail
program=${1:?usage: replay.sh PROGRAM FILE_OR_FOLDER...}
shift
inputs=()
for input in "$@"; do
  if [[ -d "$input" ]]; then
    found=0
    while IFS= read -r -d '' file; do
      inputs+=("$file")
      found=1
    done < <(find "$input" -maxdepth 1 -type f ! -name '.*' -print0 | sort -z)
    if ((found == 0)); then
      echo "replay.sh: no seeds in $input" >&2
      exit 1
    fi
  else
    inputs+=("$input")
  fi
done
exec "$program" "${inputs[@]}"
