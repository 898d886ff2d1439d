#!/usr/bin/env bash
# varkel-bench over a folder with a PDF and a DjVu document, as a user runs
# it: the search finds a word that occurs only in the PDF and one that
# occurs only in a DjVu page, and `text` prints the PDF's text.
#
#   bench_pdf_djvu_test.sh VARKEL_BENCH SCRIPT_DIR
set -euo pipefail
BENCH=$(realpath "$1")
SCRIPTS=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/made" "$work/docs"
/usr/bin/python3 "$SCRIPTS/make_pdfs.py" "$work/made" 2
"$SCRIPTS/make_djvus.sh" "$work/made" 2 >/dev/null
cp "$work/made/text.pdf" "$work/made/text.djvu" "$work/docs/"
echo "a plain file without the words" >"$work/docs/other.txt"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
found() { sed 's|.*/||' | sort | tr '\n' ' '; }

for word in quokkaberry wombatfern; do
  case $word in
    quokkaberry) want="text.pdf " ;;
    wombatfern) want="text.djvu " ;;
  esac
  got=$("$BENCH" search "$word" docs 2>/dev/null | found)
  [[ "$got" == "$want" ]] || fail "search $word: '$got', want '$want'"
done

"$BENCH" text docs/text.pdf >text.out 2>/dev/null || fail "text"
grep -q "quokkaberry" text.out || fail "text: no PDF text on standard output"
echo "ok"
