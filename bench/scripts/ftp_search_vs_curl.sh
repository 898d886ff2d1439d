#!/usr/bin/env bash
# Times `varkel-bench search WORD ftp://...` over an FTP server against curl
# fetching the same files: one `curl --list-only` per folder (the listing a
# peer needs to know the files), then one curl process that fetches every
# file from a URL list (`curl -K`, one connection). The server is pyftpdlib
# on a free port of 127.0.0.1 over a tree of 10 000 files of about 1 KiB in
# 500 folders. Each round runs both sides in turn (alternating which goes
# first); the best and the median of the rounds are printed with the ratios
# against curl's fetch alone and against its listings plus fetch, and the
# logins the search made (one control connection for the whole walk).
#
#   bench/scripts/ftp_search_vs_curl.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-ftp-bench, never inside the repository)
# keeps the fixture between runs.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-ftp-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
WORK=$(realpath "$WORK")
cd "$WORK"

if [[ ! -d tree/d499 ]]; then
  python3 - <<'PY'
import os
for d in range(500):
    folder = 'tree/d%03d' % d
    os.makedirs(folder, exist_ok=True)
    for f in range(20):
        with open('%s/f%02d.txt' % (folder, f), 'w') as out:
            out.write(('word%d ' % (d * 20 + f)) * 128)
with open('tree/d250/f10.txt', 'a') as out:
    out.write(' needle ')
PY
fi

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$PORT" -d "$WORK/tree" -u bench -P benchpw \
  > server.log 2>&1 &
SERVER=$!
trap 'kill $SERVER 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q 'starting FTP server' server.log 2>/dev/null && break
  sleep 0.1
done
BASE="ftp://127.0.0.1:$PORT"

# The peer's URL list, from one listing per folder.
list_all() {
  : > urls.cfg
  echo 'user = "bench:benchpw"' >> urls.cfg
  for d in $(curl -s -u bench:benchpw --list-only "$BASE/"); do
    for f in $(curl -s -u bench:benchpw --list-only "$BASE/$d/"); do
      printf 'url = "%s/%s/%s"\noutput = "/dev/null"\n' "$BASE" "$d" "$f" >> urls.cfg
    done
  done
}
fetch_all() { curl -s -K urls.cfg; }
search() { "$BENCH" search needle "ftp://bench:benchpw@127.0.0.1:$PORT/"; }

echo "found: $(search 2>/dev/null)"
logins_before=$(grep -c 'logged in' server.log || true)
search > /dev/null 2>&1
echo "logins of one search: $(( $(grep -c 'logged in' server.log) - logins_before ))"
list_all
echo "files: $(grep -c '^url' urls.cfg)"

vt=() ft=() lt=()
for ((i = 0; i < ROUNDS; i++)); do
  for side in $( ((i % 2)) && echo "b a" || echo "a b"); do
    if [[ $side == a ]]; then
      vt+=("$(time_of search)")
    else
      lt+=("$(time_of list_all)")
      ft+=("$(time_of fetch_all)")
    fi
  done
done
read -r v_best v_median <<< "$(stats "${vt[@]}")"
read -r f_best f_median <<< "$(stats "${ft[@]}")"
read -r l_best l_median <<< "$(stats "${lt[@]}")"
printf 'varkel search best %6.3f s median %6.3f s\n' "$v_best" "$v_median"
printf 'curl -K fetch best %6.3f s median %6.3f s; listings best %6.3f s median %6.3f s\n' \
  "$f_best" "$f_median" "$l_best" "$l_median"
awk -v v="$v_median" -v f="$f_median" -v l="$l_median" \
  'BEGIN { printf "ratio (varkel / curl fetch) median %.2f; (varkel / curl listings + fetch) median %.2f\n", v / f, v / (f + l) }'
