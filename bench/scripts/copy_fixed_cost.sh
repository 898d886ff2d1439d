#!/usr/bin/env bash
# The fixed cost of a copy, what a copy of one file pays whatever its size:
# `varkel-bench fileop copy` of a 3-byte file from a folder of three small
# files (the panel's listing of that folder included) against `cp -a`,
# interleaved, each side taking each place in turn, all pinned to the same
# cores. Prints the medians of the wall time, the processor time (user +
# system, from wait4), the minor page faults and, for varkel-bench, its own
# listing and job times, with the load average before and after.
#
#   bench/scripts/copy_fixed_cost.sh BUILD_DIR [RUNS] [CORES] [OTHER_BUILD_DIR]
#
# RUNS defaults to 30, CORES to 2-7. OTHER_BUILD_DIR, when given, is run too
# (e.g. a build of the commit before a change) in the same interleaving. The
# times include taskset's own start, the same for every side.
set -euo pipefail
BUILDS=("$(realpath "${1:?build folder}")")
RUNS=${2:-30}
CORES=${3:-2-7}
[[ -n ${4:-} ]] && BUILDS+=("$(realpath "$4")")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/dst"
printf abc > "$WORK/src/small.bin"
printf 'a text\n' > "$WORK/src/notes.txt"
printf '# read me\n' > "$WORK/src/Readme.md"
cd "$WORK"

load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "cores $CORES of $(nproc); load before $(load)"
python3 - "$RUNS" "$CORES" "${BUILDS[@]}" <<'PY'
import collections, os, re, shutil, statistics, subprocess, sys, time

runs, cores, builds = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
sides = ["cp"] + builds
rows = collections.defaultdict(list)
for run in range(runs):
    for k in range(len(sides)):
        side = sides[(run + k) % len(sides)]
        shutil.rmtree("dst")
        os.mkdir("dst")
        if side == "cp":
            command = ["cp", "-a", "src/small.bin", "dst/"]
        else:
            command = [side + "/bench/varkel-bench", "fileop", "copy", "dst", "src/small.bin"]
        start = time.perf_counter()
        child = subprocess.Popen(["taskset", "-c", cores] + command,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        err = child.stderr.read().decode()
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.perf_counter() - start
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            sys.exit(f"{side} failed: {err}")
        phases = re.search(r"listing ([0-9.]+) s, copy ([0-9.]+) s", err)
        rows[side].append((wall, usage.ru_utime + usage.ru_stime, usage.ru_minflt,
                           float(phases[1]) if phases else 0.0,
                           float(phases[2]) if phases else 0.0))
median = statistics.median
for side in sides:
    c = list(zip(*rows[side]))
    text = (f"{'cp' if side == 'cp' else 'varkel ' + side}: wall {median(c[0]) * 1000:.1f} ms, "
            f"CPU {median(c[1]) * 1000:.1f} ms, {median(c[2]):.0f} minor faults")
    if side != "cp":
        text += f", listing {median(c[3]) * 1000:.1f} ms, job {median(c[4]) * 1000:.1f} ms"
    print(f"{text} (medians of {len(c[0])})")
PY
echo "load after $(load)"
