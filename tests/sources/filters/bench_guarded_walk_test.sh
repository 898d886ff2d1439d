#!/usr/bin/env bash
# varkel-bench over a folder that holds the hostile PDF and DjVu documents
# of tests/fuzz's script beside good ones: the search without an index and
# the index both go to the end, every good document whose text (pdftotext,
# djvutxt) holds a word is found by it, and the log names each hostile
# document. The filter host runs with short limits here.
#
#   bench_guarded_walk_test.sh VARKEL_BENCH SOURCE_DIR
set -euo pipefail
BENCH=$(realpath "$1")
SOURCE=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/made" "$work/docs"
/usr/bin/python3 "$SOURCE/tests/sources/filters/make_pdfs.py" "$work/made" 3
"$SOURCE/tests/sources/filters/make_djvus.sh" "$work/made" 3 >/dev/null
cp "$work/made/text.pdf" "$work/made/long.pdf" "$work/made/text.djvu" "$work/made/long.djvu" \
  "$work/docs/"
/usr/bin/python3 "$SOURCE/tests/fuzz/make-hostile-documents.py" "$work/docs" "$work/docs"
good=(text.pdf long.pdf text.djvu long.djvu)
hostile=(usecmap-loop.pdf million-q.pdf nested-forms.pdf hex-chain.pdf include-loop.djvu
  climbing-dirm.djvu)
cd "$work"
export VARKEL_BENCH_FILTER_LIMITS=2,768,15

fail() { echo "FAIL: $*" >&2; exit 1; }
found() { sed 's|.*/||' | sort | tr '\n' ' '; }
# The good documents whose text, as the peer tools give it, holds the word.
peers() {
  local word=$1 name text
  for name in "${good[@]}"; do
    case $name in
      *.pdf) text=$(pdftotext "docs/$name" - 2>/dev/null) ;;
      *.djvu) text=$(djvutxt "docs/$name" 2>/dev/null) ;;
    esac
    if grep -q "$word" <<<"$text"; then echo "$name"; fi
  done | sort | tr '\n' ' '
}
# Every hostile document is named by a log line.
logged() {
  local name
  for name in "${hostile[@]}"; do
    grep -q "log: .*Filter: no text (.*): $work/docs/$name\$" "$1" ||
      fail "$2: no log line for $name"
  done
}

words=(quokkaberry markerc wombatfern "page 2 of the long")
for word in "${words[@]}"; do
  [[ -n "$(peers "$word")" ]] || fail "no good document holds '$word'"
done

got=$("$BENCH" search quokkaberry docs 2>search.err | found) || fail "search did not finish"
[[ "$got" == "$(peers quokkaberry)" ]] || fail "search: '$got', want '$(peers quokkaberry)'"
logged search.err search

"$BENCH" index --out "$work/docs.idx" docs >/dev/null 2>index.err || fail "index build"
logged index.err index
for word in "${words[@]}"; do
  got=$("$BENCH" search --index "$work/docs.idx" "$word" 2>/dev/null | found)
  [[ "$got" == "$(peers "$word")" ]] || fail "index search '$word': '$got', want '$(peers "$word")'"
done
echo "ok"
