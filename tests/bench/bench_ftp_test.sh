#!/usr/bin/env bash
# varkel-bench ftp against a pyftpdlib server on a free port of 127.0.0.1:
# each operation's exit status is its result, and the address is never
# printed with its password.
#
#   bench_ftp_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
server=
trap '[[ -n $server ]] && kill $server; rm -rf "$work"' EXIT
mkdir -p "$work/root/full/sub"
echo x > "$work/root/full/sub/f.txt"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$port" -w -d "$work/root" -u u -P pw9 \
  > server.log 2>&1 &
server=$!
for _ in $(seq 100); do
  grep -q 'starting FTP server' server.log 2>/dev/null && break
  sleep 0.1
done
a="ftp://u:pw9@127.0.0.1:$port"

# operation | address | exit status wanted
check() {
  "$BENCH" ftp "$1" "$2" >out.txt 2>err.txt
  local rc=$?
  [[ $rc == "$3" ]] || fail "ftp $1 $2: exit $rc, want $3: $(cat err.txt)"
  ! grep -q pw9 err.txt out.txt || fail "the password was printed: $(cat err.txt)"
}
check mkdir "$a/made" 0
[[ -d root/made ]] || fail "no folder made"
check mkdir "$a/made" 1
check touch "$a/made/empty.txt" 0
[[ -f root/made/empty.txt && ! -s root/made/empty.txt ]] || fail "no empty file"
check delete "$a/full" 0
[[ ! -e root/full ]] || fail "folder still there"
check delete "$a/nothing" 1
check frobnicate "$a/x" 2
check delete "ftp://u:wrong@127.0.0.1:$port/made" 1
[[ -d root/made ]] || fail "deleted with a wrong password"
echo ok
