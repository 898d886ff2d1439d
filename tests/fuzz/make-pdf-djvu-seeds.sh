#!/usr/bin/env bash
# Writes the seed corpus of the PDF and DjVu fuzz targets: small documents
# made by the filters' test scripts (ReportLab, DjVuLibre's tools), and the
# hostile documents that crash, hang or flood the libraries
# (make-hostile-documents.py), which the targets run through the filter host.
#
#   make-pdf-djvu-seeds.sh PDF_SEEDS_DIR DJVU_SEEDS_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
scripts=$here/../sources/filters
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$scripts/make_pdfs.py" "$work" 3
"$scripts/make_djvus.sh" "$work" 3 >/dev/null
cp "$work/text.pdf" "$work/long.pdf" "$1/"
cp "$work/text.djvu" "$work/blank.djvu" "$work/long.djvu" "$work/indirect/index.djvu" "$2/"
/usr/bin/python3 "$here/make-hostile-documents.py" "$1" "$2"
