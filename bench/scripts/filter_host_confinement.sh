#!/usr/bin/env bash
# What the filter host's confinement costs: `varkel-bench text` over 500 PDF
# and 200 DjVu files (ReportLab and DjVuLibre's tools, as the tests make
# theirs; the same files on every run) with the build before the change
# and the build after it, taking turns, ROUNDS times each, in one run; then
# the start-up of `varkel-bench selftest` of each, RUNS times each, taking
# turns. Prints the medians, the ratios (after / before) and the load.
#
#   bench/scripts/filter_host_confinement.sh BEFORE_BUILD AFTER_BUILD [WORK_DIR] [ROUNDS] [RUNS]
#
# Each build folder holds bench/varkel-bench with its varkel-filter-host
# beside it (Release builds: -DCMAKE_BUILD_TYPE=Release).
set -euo pipefail
BEFORE=$(realpath "$1/bench/varkel-bench")
AFTER=$(realpath "$2/bench/varkel-bench")
WORK=${3:-/work/tmp/varkel-host-confinement-bench}
ROUNDS=${4:-5}
RUNS=${5:-200}
mkdir -p "$WORK/pdf" "$WORK/djvu"

/usr/bin/python3 - "$WORK/pdf" 500 <<'PY'
import os, random, sys
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
out, count = sys.argv[1], int(sys.argv[2])
pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
rng = random.Random(101)
words = ["search", "index", "folder", "volume", "archive", "quartz", "привет", "мир",
         "document", "report", "budget", "filter", "helper", "limit", "page", "text"]
for n in range(count):
    path = os.path.join(out, "doc%03d.pdf" % n)
    if os.path.exists(path):
        continue
    c = canvas.Canvas(path, invariant=1)
    for page in range(rng.randint(1, 20)):
        c.setFont("DejaVu", 11)
        y = 770
        for line in range(40):
            c.drawString(60, y, " ".join(rng.choice(words) for _ in range(10)))
            y -= 18
        c.showPage()
    c.save()
PY

# DjVu: bundled documents of 1 to 20 pages, each page with a text layer.
if [[ ! -e "$WORK/djvu/doc199.djvu" ]]; then
  made=$(mktemp -d)
  trap 'rm -rf "$made"' EXIT
  {
    echo "P1"
    echo "64 32"
    for ((y = 0; y < 32; y++)); do
      row=""
      for ((x = 0; x < 64; x++)); do
        if ((y > 8 && y < 24 && x > 8 && x < 56)); then row+="1 "; else row+="0 "; fi
      done
      echo "$row"
    done
  } >"$made/page.pbm"
  cjb2 "$made/page.pbm" "$made/page.djvu"
  words=(search index folder volume archive quartz document report budget filter helper page)
  for ((n = 0; n < 200; n++)); do
    pages=$((1 + n % 20))
    files=()
    : >"$made/script"
    for ((p = 1; p <= pages; p++)); do
      cp "$made/page.djvu" "$made/p$p.djvu"
      files+=("$made/p$p.djvu")
      line=""
      for ((w = 0; w < 12; w++)); do line+="${words[$(((n * 7 + p * 5 + w * 3) % 12))]} "; done
      printf '(page 0 0 64 32 (line 0 0 64 32 "%s"))\n' "$line" >"$made/text$p.sexp"
      echo "select $p; set-txt $made/text$p.sexp" >>"$made/script"
    done
    doc=$(printf "%s/djvu/doc%03d.djvu" "$WORK" "$n")
    djvm -c "$doc" "${files[@]}"
    djvused -f "$made/script" -s "$doc"
  done
fi

files=("$WORK"/pdf/doc*.pdf "$WORK"/djvu/doc*.djvu)
echo "files: ${#files[@]} ($(du -sh "$WORK/pdf" | cut -f1) of PDF, $(du -sh "$WORK/djvu" | cut -f1) of DjVu)"

# One run of `text` over every file: the filters' own total (seconds) and
# the whole process's wall time (seconds, with the host's start).
text_run() {
  local bench=$1 start end total
  start=$(date +%s%N)
  total=$("$bench" text "${files[@]}" 2>&1 >/dev/null | sed -n 's/^text: [0-9]* files, [0-9]* bytes in \([0-9.]*\) s.*/\1/p')
  end=$(date +%s%N)
  echo "$total $(echo "($end - $start) / 1000000000" | bc -l)"
}

median() { sort -g | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

: >"$WORK/before.txt"
: >"$WORK/after.txt"
for ((r = 1; r <= ROUNDS; r++)); do
  if ((r % 2)); then order=(before after); else order=(after before); fi
  for which in "${order[@]}"; do
    if [[ $which == before ]]; then text_run "$BEFORE" >>"$WORK/before.txt"
    else text_run "$AFTER" >>"$WORK/after.txt"; fi
  done
done
b_filter=$(cut -d' ' -f1 "$WORK/before.txt" | median)
a_filter=$(cut -d' ' -f1 "$WORK/after.txt" | median)
b_wall=$(cut -d' ' -f2 "$WORK/before.txt" | median)
a_wall=$(cut -d' ' -f2 "$WORK/after.txt" | median)
printf 'text, filters'"'"' total (median of %d): before %.3f s, after %.3f s, after/before %.3f\n' \
  "$ROUNDS" "$b_filter" "$a_filter" "$(echo "$a_filter / $b_filter" | bc -l)"
printf 'text, whole run   (median of %d): before %.3f s, after %.3f s, after/before %.3f\n' \
  "$ROUNDS" "$b_wall" "$a_wall" "$(echo "$a_wall / $b_wall" | bc -l)"

# Start-up: selftest runs no host; it shows that nothing the change added
# costs the start of every program. Wall and CPU time of each run, taken
# without a shell in between.
/usr/bin/python3 - "$BEFORE" "$AFTER" "$RUNS" <<'PY'
import resource, statistics, subprocess, sys, time
benches, runs = sys.argv[1:3], int(sys.argv[3])
wall = {b: [] for b in benches}
cpu = {b: [] for b in benches}
for r in range(runs):
    for b in (benches if r % 2 == 0 else benches[::-1]):
        used = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        subprocess.run([b, "selftest"], stdout=subprocess.DEVNULL, check=True)
        wall[b].append(time.perf_counter() - start)
        now = resource.getrusage(resource.RUSAGE_CHILDREN)
        cpu[b].append(now.ru_utime - used.ru_utime + now.ru_stime - used.ru_stime)
before, after = benches
for what, times in (("wall", wall), ("CPU", cpu)):
    b, a = statistics.median(times[before]), statistics.median(times[after])
    print("selftest start-up, %s (median of %d): before %.2f ms, after %.2f ms, after/before %.3f"
          % (what, runs, b * 1e3, a * 1e3, a / b))
PY
echo "load: $(uptime)"
