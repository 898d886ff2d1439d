#!/usr/bin/env bash
# Times `varkel-bench walk` over an SMB share against `smbclient ... -c
# 'recurse; ls'` over the same share, and `varkel-bench search` over the
# share against the same search over the folder on disk. The share holds
# 10 000 files of 1 KiB in 500 folders and is served by a private smbd on a
# free port of 127.0.0.1 (run as root: smbd needs it). Each round runs both
# sides in turn (alternating which goes first); the best and the median of
# the rounds are printed with their ratio.
#
#   bench/scripts/smb_walk_vs_smbclient.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-smb-bench, never inside the repository)
# keeps the fixture between runs; it must be readable by others all the way
# down, as the share is read by the guest account.
set -euo pipefail
. "$(dirname "$(realpath "$0")")/timing.sh"
. "$(dirname "$(realpath "$0")")/smbd.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-smb-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK"
WORK=$(realpath "$WORK")
chmod 755 "$WORK"
cd "$WORK"

if [[ ! -d share/d499 ]]; then
  python3 - <<'PY'
import os
for d in range(500):
    folder = 'share/d%03d' % d
    os.makedirs(folder, exist_ok=True)
    for f in range(20):
        with open('%s/f%02d.txt' % (folder, f), 'w') as out:
            out.write(('word%d ' % (d * 20 + f)) * 128)
with open('share/d250/f10.txt', 'a') as out:
    out.write(' needle ')
PY
  chmod -R a+rX share
fi

# A private smbd on a free port, stopped by killing its PID namespace.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
start_smbd "$PORT" "$WORK/share"

compare() { # label name-a command-a name-b command-b
  local label=$1 an=$2 a=$3 bn=$4 b=$5 at=() bt=()
  for ((i = 0; i < ROUNDS; i++)); do
    for side in $( ((i % 2)) && echo "b a" || echo "a b"); do
      sync
      if [[ $side == a ]]; then at+=("$(time_of $a)"); else bt+=("$(time_of $b)"); fi
    done
  done
  read -r a_best a_median <<< "$(stats "${at[@]}")"
  read -r b_best b_median <<< "$(stats "${bt[@]}")"
  printf '%-7s %s best %6.3f s median %6.3f s | %s best %6.3f s median %6.3f s | ratio best %.2f median %.2f\n' \
    "$label" "$an" "$a_best" "$a_median" "$bn" "$b_best" "$b_median" \
    "$(awk -v x="$b_best" -v y="$a_best" 'BEGIN { print x / y }')" \
    "$(awk -v x="$b_median" -v y="$a_median" 'BEGIN { print x / y }')"
}

URL=smb://127.0.0.1:$PORT/share/
run_smbclient() { smbclient //127.0.0.1/share -p "$PORT" -N -c 'recurse; ls'; }
run_walk() { "$BENCH" walk "$URL"; }
run_search_disk() { "$BENCH" search needle "$WORK/share/"; }
run_search_share() { "$BENCH" search needle "$URL"; }

# Both sides must see the whole tree, and both searches the one file.
found=$(run_walk 2>/dev/null | wc -l)
listed=$(run_smbclient 2>/dev/null | grep -c 'f[0-9][0-9].txt')
[[ $found == 10500 && $listed == 10000 ]] || { echo "walk saw $found, smbclient $listed" >&2; exit 1; }
[[ $(run_search_share 2>/dev/null) == "${URL}d250/f10.txt" ]] || { echo "search over the share missed" >&2; exit 1; }

compare walk "smbclient" run_smbclient "varkel" run_walk
compare search "disk" run_search_disk "share" run_search_share
