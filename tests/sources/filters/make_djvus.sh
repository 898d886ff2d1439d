#!/usr/bin/env bash
# Writes the DjVu test documents with DjVuLibre's tools.
#
#   make_djvus.sh OUT_DIR [PAGES_FOR_LONG]
#
# text.djvu: three pages with text layers (Latin, Cyrillic, a longer page);
# blank.djvu: three pages without text layers; long.djvu: PAGES_FOR_LONG
# (default 100) pages, page N saying "page N"; indirect/index.djvu: the
# text document split into an index and one file per page.
set -euo pipefail
out=$1
long=${2:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A small bitonal page: a black bar on white.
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
} >"$work/page.pbm"
cjb2 "$work/page.pbm" "$work/page.djvu"

# bundle NAME PAGES: a bundled document of that many copies of the page.
bundle() {
  local name=$1 pages=$2 files=()
  for ((i = 1; i <= pages; i++)); do
    cp "$work/page.djvu" "$work/p$i.djvu"
    files+=("$work/p$i.djvu")
  done
  djvm -c "$out/$name" "${files[@]}"
}

# settext PAGE TEXT: queues the page's text layer, one line of the text;
# savetext NAME: writes the queued layers into the document in one run.
script=$work/script
: >"$script"
settext() {
  local escaped=${2//\\/\\\\}
  escaped=${escaped//\"/\\\"}
  printf '(page 0 0 64 32 (line 0 0 64 32 "%s"))\n' "$escaped" >"$work/text$1.sexp"
  echo "select $1; set-txt $work/text$1.sexp" >>"$script"
}
savetext() {
  djvused -f "$script" -s "$out/$1"
  : >"$script"
}

bundle text.djvu 3
settext 1 "Hello DjVu world wombatfern"
settext 2 "Привет, мир"
settext 3 "a third page with a longer line of text on it"
savetext text.djvu

bundle blank.djvu 3

bundle long.djvu "$long"
for ((i = 1; i <= long; i++)); do
  settext "$i" "page $i of the long document with some words to read"
done
savetext long.djvu

mkdir -p "$out/indirect"
djvmcvt -i "$out/text.djvu" "$out/indirect" index.djvu
