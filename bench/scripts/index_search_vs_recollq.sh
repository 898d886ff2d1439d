#!/usr/bin/env bash
# Times `varkel-bench search --index` (whole process) against
# `recollq -c CONFDIR -b` over the same folders, for a word that is not there,
# a rare word and a common word; then the whole process of
# `varkel-bench selftest` against /bin/true (what any process costs on this
# machine: the floor of every start). The two commands of a line run in
# turn, the first alternating, each timed from its start to its exit; the
# line gives the best and the median of each and their ratios, with the
# load average. Each command is started with posix_spawn: a fork of the
# timing Python itself costs 8-13 ms on these machines, which is the
# timer's cost, not either tool's, and drew both ratios towards 1
# (TIMING=fork times from a fork, as earlier figures were taken).
# Both indexes are built once and kept in WORK_DIR (the tree's recoll index
# takes a long time; its configuration maps the tree's text files to
# text/plain, so no outside filter runs). Recoll is only a peer to measure
# against: without recollq the varkel times are printed alone.
#
#   bench/scripts/index_search_vs_recollq.sh TREE[:TREE...] [BUILD_DIR] [WORK_DIR] [ROUNDS] [WORD...]
#
# TREE is, for instance, the unpacked /usr/src/linux-source-6.1.tar.xz; a
# list of folders separated by ':' indexes them all (in both tools).
set -euo pipefail
IFS=: read -r -a TREES <<< "$1"
for i in "${!TREES[@]}"; do TREES[i]=$(realpath "${TREES[i]}"); done
BUILD=${2:-build-release}
WORK=${3:-/work/tmp/varkel-index-bench}
ROUNDS=${4:-15}
shift $(($# < 4 ? $# : 4))
WORDS=("$@")
((${#WORDS[@]})) || WORDS=(zqxwvjkplm kmemdup_nul printk)
BENCH=$(realpath "$BUILD/bench/varkel-bench")
mkdir -p "$WORK/recoll" "$WORK/temp"
cd "$WORK"
HAVE_RECOLL=0
command -v recollq > /dev/null && command -v recollindex > /dev/null && HAVE_RECOLL=1
((HAVE_RECOLL)) || echo "recollq is not installed (package recoll): varkel alone" >&2

if [[ ! -f varkel.idx ]]; then
  "$BENCH" index --out varkel.idx --temp "$WORK/temp/" "${TREES[@]}"
fi
if ((HAVE_RECOLL)) && [[ ! -d recoll/xapiandb ]]; then
  printf 'topdirs = %s\nloglevel = 1\nnoaspell = 1\nusesystemfilecommand = 0\ntextunknownasplain = 1\n' \
    "${TREES[*]}" > recoll/recoll.conf
  for ext in c h S rst txt yaml json dts dtsi rs py pl sh awk lds conf cfg tbl html svg xml; do
    echo ".$ext = text/plain"
  done > recoll/mimemap
  recollindex -c "$WORK/recoll" -z > recollindex.log 2>&1 || true
fi

# LABEL ROUNDS OURS... [-- PEER...]: alternating rounds, fork to exit.
compare() {
  /usr/bin/python3 - "$@" <<'PY'
import os, statistics, sys, time
label, rounds, rest = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
ours, peer = (rest[:rest.index('--')], rest[rest.index('--') + 1:]) if '--' in rest else (rest, [])
devnull = os.open(os.devnull, os.O_WRONLY)
use_fork = os.environ.get('TIMING') == 'fork'
quiet = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
def run(argv):
    start = time.perf_counter()
    if use_fork:
        pid = os.fork()
        if pid == 0:
            os.dup2(devnull, 1)
            os.dup2(devnull, 2)
            os.execvp(argv[0], argv)
    else:
        pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=quiet)
    os.waitpid(pid, 0)
    return (time.perf_counter() - start) * 1000
times = {'ours': [], 'peer': []}
for r in range(rounds):
    order = [('ours', ours), ('peer', peer)] if r % 2 == 0 else [('peer', peer), ('ours', ours)]
    for name, argv in order:
        if argv:
            times[name].append(run(argv))
o = times['ours']
line = f"{label:14s} varkel best {min(o):7.2f} median {statistics.median(o):7.2f} ms"
if peer:
    p = times['peer']
    line += (f" | {os.path.basename(peer[0])} best {min(p):7.2f} median {statistics.median(p):7.2f} ms"
             f" | ratio best {min(o) / min(p):.2f} median {statistics.median(o) / statistics.median(p):.2f}")
print(line + f" | load {os.getloadavg()[0]:.1f}")
PY
}

for word in "${WORDS[@]}"; do
  found=$("$BENCH" search --index varkel.idx "$word" 2> /dev/null | wc -l)
  if ((HAVE_RECOLL)); then
    theirs=$(recollq -c "$WORK/recoll" -b "$word" 2> /dev/null | wc -l)
    echo "$word: varkel finds $found, recollq $theirs"
    compare "$word" "$ROUNDS" "$BENCH" search --index varkel.idx "$word" -- \
      recollq -c "$WORK/recoll" -b "$word"
  else
    echo "$word: varkel finds $found"
    compare "$word" "$ROUNDS" "$BENCH" search --index varkel.idx "$word"
  fi
done
compare selftest "$ROUNDS" "$BENCH" selftest -- /bin/true
