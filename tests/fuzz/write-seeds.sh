#!/usr/bin/env bash
# Writes a fuzz target's seed corpus into a fresh DIR: the folder is made
# here, marked as made by this script, and the COMMAND given (with the
# argument @SEEDS@ standing for DIR, also as a prefix: @SEEDS@/pdf) fills it.
# A folder found there from an earlier run is emptied only when it carries
# that mark; any other folder of that name stops the run.
#
#   write-seeds.sh DIR [--mkdir SUBDIR]... -- COMMAND ARG...
set -euo pipefail
dir=${1:?usage: write-seeds.sh DIR [--mkdir SUBDIR]... -- COMMAND ARG...}
shift
mark=.written-by-write-seeds
if [[ -e "$dir" ]]; then
  if [[ ! -f "$dir/$mark" ]]; then
    echo "write-seeds.sh: $dir exists and was not made by this script" >&2
    exit 1
  fi
  rm -rf -- "$dir"
fi
mkdir -p -- "$dir"
: >"$dir/$mark"
while [[ $# -gt 0 && "$1" != -- ]]; do
  [[ "$1" == --mkdir ]] || { echo "write-seeds.sh: unknown option $1" >&2; exit 1; }
  mkdir -p -- "$dir/$2"
  shift 2
done
shift
args=()
for arg in "$@"; do
  if [[ "$arg" == @SEEDS@* ]]; then
    args+=("$dir${arg#@SEEDS@}")
  else
    args+=("$arg")
  fi
done
"${args[@]}"
