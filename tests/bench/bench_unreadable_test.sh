#!/usr/bin/env bash
# A folder varkel-bench cannot list and a file it cannot read below a start
# path are each named on standard error and make the exit status 1, as
# grep -r reports them; what could be read is still searched and printed.
# Run as root, the commands run as nobody, for whom mode 000 means
# something.
#
#   bench_unreadable_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

as_user=()
if [[ $(id -u) == 0 ]]; then
  command -v setpriv >/dev/null || { echo "setpriv missing: skipped"; exit 0; }
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
mkdir -p "$work/tree/sub" "$work/home"
chmod 777 "$work/home"
printf 'a wombat here\n' > "$work/tree/a.txt"
printf 'a wombat hidden\n' > "$work/tree/b.txt"
printf 'a wombat below\n' > "$work/tree/sub/c.txt"
chmod 644 "$work/tree/a.txt"
chmod 000 "$work/tree/b.txt" "$work/tree/sub"
chmod 755 "$work/tree"

run() {
  HOME="$work/home" TMPDIR="$work/home" "${as_user[@]}" "$BENCH" "$@" >"$work/out.txt" 2>"$work/err.txt"
}

run search wombat "$work/tree"
rc=$?
[[ $rc == 1 ]] || fail "search: exit $rc, want 1: $(cat "$work/err.txt")"
grep -q "a.txt" "$work/out.txt" || fail "search: the readable file is not listed: $(cat "$work/out.txt")"
grep -q "File not read: $work/tree/b.txt" "$work/err.txt" || fail "search: b.txt not named: $(cat "$work/err.txt")"
grep -q "Folder not listed: $work/tree/sub" "$work/err.txt" || fail "search: sub not named: $(cat "$work/err.txt")"

# Everything readable: status 0, nothing said.
chmod 644 "$work/tree/b.txt"
chmod 755 "$work/tree/sub"
run search wombat "$work/tree"
rc=$?
[[ $rc == 0 ]] || fail "search over a readable tree: exit $rc: $(cat "$work/err.txt")"
for name in a.txt b.txt c.txt; do
  grep -q "$name" "$work/out.txt" || fail "search: $name not listed: $(cat "$work/out.txt")"
done
! grep -q "not read\|not listed" "$work/err.txt" || fail "errors over a readable tree: $(cat "$work/err.txt")"
echo ok
