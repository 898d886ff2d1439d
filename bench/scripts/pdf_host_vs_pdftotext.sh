#!/usr/bin/env bash
# Times the text of COUNT PDF files (ReportLab, 1 to 50 pages each, the same
# files on every run) three ways in one run of filter_host_bench: the PDF
# filter in process, the same filter through the filter host, and
# pdftotext once per file. Prints the times and the host's ratios.
#
#   bench/scripts/pdf_host_vs_pdftotext.sh [BUILD_DIR] [WORK_DIR] [COUNT] [ROUNDS]
set -euo pipefail
BUILD=${1:-build-release}
WORK=${2:-/work/tmp/varkel-pdf-host-bench}
COUNT=${3:-200}
ROUNDS=${4:-5}
BENCH=$(realpath "$BUILD/bench/filter_host_bench")
mkdir -p "$WORK"
/usr/bin/python3 - "$WORK" "$COUNT" <<'PY'
import os, random, sys
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas
out, count = sys.argv[1], int(sys.argv[2])
pdfmetrics.registerFont(TTFont("DejaVu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"))
rng = random.Random(61)
words = ["search", "index", "folder", "volume", "archive", "quartz", "привет", "мир",
         "document", "report", "budget", "filter", "helper", "limit", "page", "text"]
for n in range(count):
    path = os.path.join(out, "doc%03d.pdf" % n)
    if os.path.exists(path):
        continue
    c = canvas.Canvas(path, invariant=1)
    for page in range(rng.randint(1, 50)):
        c.setFont("DejaVu", 11)
        y = 770
        for line in range(40):
            c.drawString(60, y, " ".join(rng.choice(words) for _ in range(10)))
            y -= 18
        c.showPage()
    c.save()
PY
"$BENCH" --rounds "$ROUNDS" "$WORK"/doc*.pdf
