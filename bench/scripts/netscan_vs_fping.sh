#!/usr/bin/env bash
# Times the probing half of an IP-range scan, `varkel-bench netscan --depth 1`
# over 127.0.0.1-127.0.0.254, against `fping -a -q -g` over the same range,
# and times the whole scan at depth 3 (hosts, their shares, the items at the
# top of each share) with a private smbd serving a share on 127.0.0.1:445.
# Everything runs in a private network namespace (run as root): loopback is
# its only interface, so no probe and no name lookup leaves the machine, and
# port 445 is free. Each round runs both sides in turn (alternating which goes
# first); the best and the median of the rounds are printed with their ratio.
#
#   bench/scripts/netscan_vs_fping.sh [BUILD_DIR] [WORK_DIR] [ROUNDS]
#
# WORK_DIR (default /work/tmp/varkel-netscan-bench, never inside the
# repository) keeps the share's fixture; it must be readable by others all the
# way down, as the share is read by the guest account.
set -euo pipefail
if [[ "${1:-}" != --inside ]]; then
  exec unshare --net --mount --fork "$(realpath "$0")" --inside "$@"
fi
shift
. "$(dirname "$(realpath "$0")")/timing.sh"
. "$(dirname "$(realpath "$0")")/smbd.sh"
BUILD=${1:-build}
WORK=${2:-/work/tmp/varkel-netscan-bench}
ROUNDS=${3:-5}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
ip link set lo up
mkdir -p "$WORK"
WORK=$(realpath "$WORK")
chmod 755 "$WORK"
cd "$WORK"

if [[ ! -d share/d19 ]]; then
  for d in $(seq 0 19); do
    mkdir -p "share/d$d"
    for f in $(seq 0 9); do echo "file $d $f" > "share/d$d/f$f.txt"; done
  done
  for f in $(seq 0 99); do echo "top $f" > "share/t$f.txt"; done
  chmod -R a+rX share
fi

start_smbd 445 "$WORK/share"

run_fping() { fping -a -q -g 127.0.0.1 127.0.0.254; }
run_probe() { "$BENCH" netscan --depth 1 127.0.0.1 127.0.0.254; }
run_scan() { "$BENCH" netscan --depth 3 127.0.0.1 127.0.0.254; }

# Both sides must find every host, and the whole scan the share's top items.
alive=$(run_fping 2>/dev/null | wc -l)
found=$(run_probe 2>/dev/null | wc -l)
items=$(run_scan 2>/dev/null | grep -c '^smb://LOCALHOST/share/' || true)
[[ $alive == 254 && $found == 254 && $items == 120 ]] ||
  { echo "fping found $alive hosts, netscan $found, the scan $items share items" >&2; exit 1; }

pt=() ft=() st=()
for ((i = 0; i < ROUNDS; i++)); do
  if ((i % 2)); then ft+=("$(time_of run_fping)"); pt+=("$(time_of run_probe)")
  else pt+=("$(time_of run_probe)"); ft+=("$(time_of run_fping)"); fi
  st+=("$(time_of run_scan)")
done
read -r p_best p_median <<< "$(stats "${pt[@]}")"
read -r f_best f_median <<< "$(stats "${ft[@]}")"
read -r s_best s_median <<< "$(stats "${st[@]}")"
printf 'probe   fping best %6.3f s median %6.3f s | netscan best %6.3f s median %6.3f s | ratio best %.2f median %.2f\n' \
  "$f_best" "$f_median" "$p_best" "$p_median" \
  "$(awk -v x="$p_best" -v y="$f_best" 'BEGIN { print x / y }')" \
  "$(awk -v x="$p_median" -v y="$f_median" 'BEGIN { print x / y }')"
printf 'scan    netscan --depth 3 with smbd: best %6.3f s median %6.3f s\n' "$s_best" "$s_median"
