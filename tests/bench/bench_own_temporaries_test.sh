#!/usr/bin/env bash
# What killed runs leave is removed by the next run, and only that. A
# Replace All (`replacefiles`) killed (kill -9) in the middle leaves its
# ".NAME.xxxxxx.tmp" temporaries; index builds killed in the middle
# leave their folders in the runtime folder. The next run removes them
# before it starts (their lock files and records prove them the program's)
# and never rewrites them as the user's files; the user's own files named
# like each kind of temporary stay the user's files.
#
# The run is stopped at a known point by varkel-bench's write hold
# (VARKEL_BENCH_HOLD_WRITE=N:FILE: the Nth write makes FILE and waits).
#
#   bench_own_temporaries_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
source "$(dirname "$0")/held_run.sh"
work=$(mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
status() { "$@" >out.txt 2>err.txt; echo $?; }

mkdir -m 700 runtime
export XDG_RUNTIME_DIR=$work/runtime TMPDIR=$work
parent=$XDG_RUNTIME_DIR/varkel
runs() { find "$parent" -mindepth 1 -maxdepth 1 -name 'run-*' 2>/dev/null | wc -l; }


mkdir rf
for i in $(seq 1 40); do printf 'the quick fox %d\nand the dog\n' "$i" > "rf/f$i.txt"; done
lookalikes=(.f1.txt.replace-Ab12Cd .f1.txt.abcdef.tmp f1.txt.~tmp f1.txt.0.~tmp)
for name in "${lookalikes[@]}"; do printf 'the user keeps this\n' > "rf/$name"; done
ours() { find rf -name '.*.??????.tmp' ! -name .f1.txt.abcdef.tmp | wc -l; }

# A Replace All killed midway: its temporary stays beside the file. One
# thread rewrites, so the run is killed where the test holds it and not
# while another thread makes its next temporary.
held_run 3 "$BENCH" replacefiles --threads 1 the THE "$work/rf"
[[ $(ours) -ge 1 ]] || fail "no temporary while replacing: $(ls -A rf)"
[[ $(runs) == 1 ]] || fail "the run has no folder of its own: $(ls -A "$parent")"
kill_held
left=$(ours)
[[ $left -ge 1 ]] || fail "the killed run left no temporary to test with"

# The next run removes them first, and replaces in the user's files only.
[[ $(status "$BENCH" replacefiles the THE "$work/rf") == 0 ]] || fail "rerun: $(cat out.txt err.txt)"
[[ $(ours) == 0 ]] || fail "the killed run's temporaries stayed: $(ls -A rf)"
[[ $(runs) == 0 ]] || fail "run folders stayed: $(ls -A "$parent")"
! grep -rqw the rf || fail "text left unreplaced: $(grep -rlw the rf)"
for name in "${lookalikes[@]}"; do
  [[ $(cat "rf/$name") == "THE user keeps this" ]] || fail "the user's $name: $(cat "rf/$name" 2>&1)"
done
for i in $(seq 1 40); do
  [[ $(head -1 "rf/f$i.txt") == "THE quick fox $i" ]] || fail "f$i.txt: $(cat "rf/f$i.txt")"
done

# Index builds killed midway, one after the other: each start removes the
# folder the killed one before it left, so they never pile up; the next
# whole run leaves none.
mkdir idx
for k in 1 2 3; do
  held_run 1 "$BENCH" index --out idx/i.idx --small "$work/rf"
  kill_held
  [[ $(runs) == 1 ]] || fail "killed build $k: $(ls -A "$parent")"
done
[[ $(status "$BENCH" index --out idx/i.idx --small "$work/rf") == 0 ]] || fail "index rerun: $(cat err.txt)"
[[ $(runs) == 0 ]] || fail "the killed builds' folders stayed: $(ls -A "$parent")"
[[ -z $(find idx -name '.*.tmp') ]] || fail "index temporaries stayed: $(ls -A idx)"
# A folder of the user's in the parent, named like a run's, stays.
mkdir -p "$parent/run-abc123" && echo keep > "$parent/run-abc123/notes.txt"
[[ $(status "$BENCH" index --out idx/i.idx --small "$work/rf") == 0 ]] || fail "index: $(cat err.txt)"
[[ $(cat "$parent/run-abc123/notes.txt") == keep ]] || fail "the user's run-abc123 went"
grep -q "Kept $parent/run-abc123 (it has no lock file)" err.txt || fail "not said: $(cat err.txt)"
echo ok
