#!/usr/bin/env bash
# varkel-bench over a folder of documents, as a user runs it: the search
# without an index, an index build and the search through that index find
# words that occur only inside the Word, RTF and PowerPoint fixtures, and
# `text` prints a document's text on standard output with the readers'
# notes kept on standard error.
#
#   bench_documents_test.sh VARKEL_BENCH FIXTURES_DIR
set -euo pipefail
BENCH=$1
FIXTURES=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/docs"
cp "$FIXTURES"/fixture.doc "$FIXTURES"/fixture.rtf "$FIXTURES"/fixture.ppt "$work/docs/"
echo "a plain file without the words" > "$work/docs/other.txt"
cd "$work"

fail() { echo "FAIL: $*" >&2; exit 1; }
found() { # the sorted base names of the paths on standard input
  sed 's|.*/||' | sort | tr '\n' ' '
}

for word in zanzibarite pterodactylous; do
  case $word in
    zanzibarite) want="fixture.doc fixture.rtf " ;;
    pterodactylous) want="fixture.ppt " ;;
  esac
  got=$("$BENCH" search "$word" docs 2>/dev/null | found)
  [[ "$got" == "$want" ]] || fail "search $word: '$got', want '$want'"
done

"$BENCH" index --out "$work/docs.idx" docs >/dev/null 2>&1 || fail "index build"
for word in zanzibarite pterodactylous; do
  case $word in
    zanzibarite) want="fixture.doc fixture.rtf " ;;
    pterodactylous) want="fixture.ppt " ;;
  esac
  got=$("$BENCH" search --index "$work/docs.idx" "$word" 2>/dev/null | found)
  [[ "$got" == "$want" ]] || fail "index search $word: '$got', want '$want'"
done

"$BENCH" text docs/fixture.rtf >text.out 2>text.err || fail "text"
grep -q "zanzibarite" text.out || fail "text: no text on standard output"
grep -q "Unicode char" text.out && fail "text: notes on standard output"
grep -q "Unicode char 1057" text.err || fail "text: no notes on standard error"
echo "ok"
