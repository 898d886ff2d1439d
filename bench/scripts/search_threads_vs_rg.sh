#!/usr/bin/env bash
# The unindexed search against `rg -l` for five kinds of pattern, both sides
# pinned to the same cores with taskset, warm cache:
#
#   literal        --case TEXT              rg -F -l TEXT
#   ignore case    TEXT                     rg -F -i -l TEXT
#   word           --case --word WORD       rg -l '(^|[^[:alnum:]])WORD([^[:alnum:]]|$)'
#   expression     --case --mode 1 REGEX    rg -l REGEX
#   no match       NOMATCH                  rg -F -i -l NOMATCH
#
# each on every pinned core (`--threads N` against rg's own count, which
# follows the pinning) and on one (`--threads 1` against `rg -j1`). Before
# timing, each pair must find the same set of files. (A whole word stands
# between characters that are not letters or digits: an underscore ends a
# word here, while rg -w takes it into the word, hence the expression.)
# Then each round runs both in turn, alternating which goes first, and the
# script prints the median wall time, the median CPU time (user + system)
# and the peak resident memory (/usr/bin/time -v) of each side with their
# ratios (varkel / rg), and per side the speed-up of all cores over one and the
# CPU time on all cores over that on one. The load average is printed
# before and after: on a shared machine, give it with every figure.
#
#   bench/scripts/search_threads_vs_rg.sh [BUILD_DIR] [TREE] [ROUNDS] [CORES]
#
# TREE defaults to the unpacked kernel source (package linux-source-6.1)
# under /work/bench-data; BUILD_DIR to build-release; CORES (a taskset list)
# to 0-5. PATTERNS=lit,icase,word,regex,none picks a subset.
set -euo pipefail
BUILD=${1:-build-release}
TREE=${2:-/work/bench-data/linux-source-6.1}
ROUNDS=${3:-5}
CORES=${4:-0-5}
PATTERNS=${PATTERNS:-lit,icase,word,regex,none}
BENCH=$(realpath "$BUILD/bench/varkel-bench")
command -v rg > /dev/null || { echo "rg is not installed (package ripgrep)" >&2; exit 1; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time is not installed (package time)" >&2; exit 1; }
NCORES=$(taskset -c "$CORES" nproc)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

RG=(rg --no-ignore --hidden -a -l)
pattern() { # kind mode(all|one); sets ours=() peer=()
  local threads=$NCORES j=()
  [[ $2 == one ]] && { threads=1; j=(-j1); }
  ours=(taskset -c "$CORES" "$BENCH" search --threads "$threads")
  peer=(taskset -c "$CORES" "${RG[@]}" "${j[@]}")
  case $1 in
    lit) ours+=(--case kmalloc_array); peer+=(-F kmalloc_array) ;;
    icase) ours+=(kmalloc_array); peer+=(-F -i kmalloc_array) ;;
    word) ours+=(--case --word printk); peer+=('(^|[^[:alnum:]])printk([^[:alnum:]]|$)') ;;
    regex) ours+=(--case --mode 1 'kmalloc_[a-z]+\('); peer+=('kmalloc_[a-z]+\(') ;;
    none) ours+=(quetzalcoatlxyzzy); peer+=(-F -i quetzalcoatlxyzzy) ;;
  esac
  ours+=("$TREE")
  peer+=("$TREE")
}

# One run: prints "wall cpu peak_kib". Wall from the shell's clock (time -v
# gives only hundredths), CPU and peak from /usr/bin/time -v.
run() {
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -v -o "$OUT/v" "$@" > /dev/null 2>&1 || true
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -F': ' '
    /User time/ { u = $2 } /System time/ { k = $2 } /Maximum resident/ { m = $2 }
    END { printf "%.4f %.4f %d\n", e - s, u + k, m }' "$OUT/v"
}

median() { sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }

echo "tree $TREE ($(find "$TREE" -type f | wc -l) files), cores $CORES ($NCORES), $ROUNDS rounds"
echo "load before: $(uptime)"
declare -A W C M
for kind in ${PATTERNS//,/ }; do
  for mode in all one; do
    pattern "$kind" "$mode"
    # The found sets, which also warms the cache.
    "${peer[@]}" | sort > "$OUT/rg.txt" || true
    "${ours[@]}" 2> /dev/null | sort > "$OUT/vk.txt"
    if ! cmp -s "$OUT/rg.txt" "$OUT/vk.txt"; then
      echo "$kind ($mode): found sets differ (< rg, > varkel):" >&2
      diff "$OUT/rg.txt" "$OUT/vk.txt" | head -20 >&2
      exit 1
    fi
    found=$(wc -l < "$OUT/vk.txt")
    : > "$OUT/p" ; : > "$OUT/o"
    for ((i = 0; i < ROUNDS; i++)); do
      if ((i % 2)); then
        run "${ours[@]}" >> "$OUT/o"; run "${peer[@]}" >> "$OUT/p"
      else
        run "${peer[@]}" >> "$OUT/p"; run "${ours[@]}" >> "$OUT/o"
      fi
    done
    for side in p o; do
      W[$kind,$mode,$side]=$(cut -d' ' -f1 "$OUT/$side" | median)
      C[$kind,$mode,$side]=$(cut -d' ' -f2 "$OUT/$side" | median)
      M[$kind,$mode,$side]=$(cut -d' ' -f3 "$OUT/$side" | sort -g | tail -1)
    done
    awk -v l="$kind, $mode ($found found)" \
        -v pw="${W[$kind,$mode,p]}" -v pc="${C[$kind,$mode,p]}" -v pm="${M[$kind,$mode,p]}" \
        -v ow="${W[$kind,$mode,o]}" -v oc="${C[$kind,$mode,o]}" -v om="${M[$kind,$mode,o]}" 'BEGIN {
      printf "%-24s rg %6.3f s cpu %6.3f s %6.1f MiB | varkel %6.3f s cpu %6.3f s %6.1f MiB | ratio wall %.2f cpu %.2f\n",
        l, pw, pc, pm / 1024, ow, oc, om / 1024, ow / pw, oc / pc }'
  done
done
echo "threads pay (all $NCORES cores against one, medians):"
for kind in ${PATTERNS//,/ }; do
  awk -v l="$kind" \
      -v p1="${W[$kind,one,p]}" -v pn="${W[$kind,all,p]}" -v pc1="${C[$kind,one,p]}" -v pcn="${C[$kind,all,p]}" \
      -v o1="${W[$kind,one,o]}" -v on="${W[$kind,all,o]}" -v oc1="${C[$kind,one,o]}" -v ocn="${C[$kind,all,o]}" 'BEGIN {
    printf "%-24s rg speed-up %.2fx cpu %.2fx | varkel speed-up %.2fx cpu %.2fx\n",
      l, p1 / pn, pcn / pc1, o1 / on, ocn / oc1 }'
done
echo "load after: $(uptime)"
