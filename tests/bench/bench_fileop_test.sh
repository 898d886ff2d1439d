#!/usr/bin/env bash
# Interrupted and failing writers from the command line. A copy, a move
# across file systems and an archive killed (kill -9) in the middle of
# their work leave nothing under the final name, the source as it was, and
# a next run that succeeds and takes away what the killed one left. A full
# disk, a read-only folder and an existing archive make the exit status 1
# with the system's reason on standard error, and so do settings, index and
# editor saves into a folder that may not be written. An archive takes the
# format its name says.
#
# The run is stopped at a known point by varkel-bench's write hold
# (VARKEL_BENCH_HOLD_WRITE=N:FILE: the Nth write makes FILE and waits).
#
#   bench_fileop_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
source "$(dirname "$0")/held_run.sh"
work=$(mktemp -d)
shm=$(mktemp -d /dev/shm/varkel-fileop-test.XXXXXX 2>/dev/null || mktemp -d)
trap 'kill -9 $(jobs -p) 2>/dev/null; chmod -R u+rwx "$work"; rm -rf "$work" "$shm"' EXIT
chmod 755 "$work"
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
status() { "$@" >out.txt 2>err.txt; echo $?; }
temporaries() { find "$1" -maxdepth 1 -name '.*.tmp' | wc -l; }


mkdir -p src out
head -c $((64 << 20)) /dev/urandom > src/big.bin
printf 'alpha\n' > src/a.txt

# A copy to a new name, killed midway: nothing at all, the new file has no
# name until it is whole.
held_run 3 "$BENCH" fileop copy out src/big.bin
[[ ! -e out/big.bin ]] || fail "a partial copy carries the final name"
[[ -z $(ls -A out) ]] || fail "a new file has a name while it is copied: $(ls -A out)"
kill_held
[[ $(status "$BENCH" fileop copy --answer skip out src/big.bin) == 0 ]] || fail "rerun: $(cat err.txt)"
cmp -s out/big.bin src/big.bin || fail "the rerun's copy differs"
[[ $(temporaries out) == 0 ]] || fail "the killed run's temporary stayed: $(ls -A out)"

# An overwrite killed midway: the old file is whole under its name.
printf 'old\n' > out/a.txt
head -c $((64 << 20)) /dev/urandom > src/a.txt
held_run 3 "$BENCH" fileop copy --answer overwrite out src/a.txt
[[ $(cat out/a.txt) == old ]] || fail "the old target changed before the copy was whole"
kill_held
[[ $(status "$BENCH" fileop copy --answer overwrite out src/a.txt) == 0 ]] || fail "rerun: $(cat err.txt)"
cmp -s out/a.txt src/a.txt || fail "the overwrite differs"
[[ $(temporaries out) == 0 ]] || fail "temporaries left: $(ls -A out)"

# A move across file systems killed midway: the source stays whole.
mkdir -p "$shm/from" moved
cp src/big.bin "$shm/from/m.bin"
held_run 3 "$BENCH" fileop move moved "$shm/from/m.bin"
kill_held
[[ ! -e moved/m.bin ]] || fail "a partial move carries the final name"
cmp -s "$shm/from/m.bin" src/big.bin || fail "the source of a killed move changed"
[[ $(status "$BENCH" fileop move moved "$shm/from/m.bin") == 0 ]] || fail "move rerun: $(cat err.txt)"
cmp -s moved/m.bin src/big.bin || fail "the moved file differs"
[[ ! -e "$shm/from/m.bin" && $(temporaries moved) == 0 ]] || fail "after the move: $(ls -A moved "$shm/from")"

# An archive killed midway: nothing that looks like an archive.
held_run 3 "$BENCH" archive create --level 0 a.7z src big.bin
[[ ! -e a.7z ]] || fail "a partial archive carries its name"
kill_held
[[ $(status "$BENCH" archive create --level 0 a.7z src big.bin) == 0 ]] || fail "archive rerun: $(cat err.txt)"
7z t a.7z >/dev/null || fail "7z t a.7z"
[[ $(temporaries .) == 0 ]] || fail "the killed archive's temporary stayed: $(ls -A)"
# One that is there already is never written over, and the reason is said.
[[ $(status "$BENCH" archive create a.7z src a.txt) == 1 ]] || fail "an existing archive"
grep -q "File exists" err.txt || fail "no reason for the existing archive: $(cat err.txt)"
# The format follows the name.
[[ $(status "$BENCH" archive create x.zip src a.txt) == 0 ]] || fail "x.zip: $(cat err.txt)"
[[ $(head -c 2 x.zip) == PK ]] || fail "x.zip is no zip"
7z l -slt x.zip | grep -q "^Type = zip" || fail "7z does not read x.zip as a zip"

# A folder this user may not write: the move's rename and the archive fail
# and say why. Run as root, the commands run as nobody.
as_user=()
if [[ $(id -u) == 0 ]]; then
  command -v setpriv >/dev/null && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
if [[ $(id -u) != 0 || ${#as_user[@]} -gt 0 ]]; then
  mkdir -p ro mine
  printf 'mine\n' > mine/f.txt
  chown -R 65534:65534 mine 2>/dev/null
  chmod 555 ro
  [[ $(status "${as_user[@]}" "$BENCH" fileop move ro mine/f.txt) == 1 ]] || fail "move into a read-only folder: $(cat out.txt err.txt)"
  grep -q "Permission denied" err.txt || fail "no reason for the move: $(cat err.txt)"
  [[ -e mine/f.txt && ! -e ro/f.txt ]] || fail "the refused move moved"
  [[ $(status "${as_user[@]}" "$BENCH" archive create ro/r.7z mine f.txt) == 1 ]] || fail "archive into a read-only folder"
  grep -q "Permission denied" err.txt || fail "no reason for the archive: $(cat err.txt)"
  [[ $(status "${as_user[@]}" "$BENCH" index --out ro/i.idx --small mine) == 1 ]] || fail "index into a read-only folder"
  grep -q "Permission denied" err.txt || fail "no reason for the index: $(cat err.txt)"
  [[ $(status "${as_user[@]}" "$BENCH" settings --save ro/s.ini) == 1 ]] || fail "settings into a read-only folder"
  grep -q "cannot write.*Permission denied" err.txt || fail "no reason for the settings: $(cat err.txt)"
  printf 'some text to edit\n' > mine/e.txt; chown 65534:65534 mine/e.txt
  chmod 555 mine
  [[ $(status "${as_user[@]}" "$BENCH" edit --typing 10 --replaces 0 --rounds 1 mine/e.txt) == 1 ]] || fail "an edit saved into a read-only folder"
  grep -q "Permission denied" err.txt || fail "no reason for the edit: $(cat err.txt)"
  chmod 755 mine
fi

# A full disk: a small file system of its own in a private mount namespace.
mkdir -p small
head -c $((8 << 20)) /dev/urandom > src/eight.bin
if unshare -m true 2>/dev/null; then
  unshare -m bash -c '
    fail() { echo "FAIL: $*" >&2; exit 1; }
    mount -t tmpfs -o size=4m none small || exit 77
    "$0" fileop copy small src/eight.bin >out.txt 2>err.txt
    [[ $? == 1 ]] || fail "copy onto a full disk: $(cat out.txt)"
    grep -q "No space left on device" err.txt || fail "no reason for the full disk: $(cat err.txt)"
    [[ -z $(ls -A small) ]] || fail "left on the full disk: $(ls -A small)"
    "$0" archive create --level 0 small/e.7z src eight.bin >out.txt 2>err.txt
    [[ $? == 1 ]] || fail "archive onto a full disk"
    grep -q "No space left on device" err.txt || fail "no reason for the archive: $(cat err.txt)"
    [[ -z $(ls -A small) ]] || fail "left on the full disk: $(ls -A small)"
  ' "$BENCH"
  rc=$?
  [[ $rc == 0 || $rc == 77 ]] || exit 1
fi
echo ok
