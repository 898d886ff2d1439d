#!/usr/bin/env bash
# varkel-bench mime: the fields, body and attachments of a message it is
# given, one attachment's exact bytes with --extract (a second attachment
# of one name under the name the reader shows for it), and a clear refusal
# of a file that is no message and of a name that is not listed.
#
#   bench_mime_test.sh VARKEL_BENCH
set -uo pipefail
BENCH=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }

printf '%s\r\n' 'From: "Doe, Ann" <ann@example.org>' 'To: bob@example.org' \
  'Subject: =?utf-8?q?Gr=C3=BC=C3=9Fe?=' 'X-Priority: 1' \
  'Content-Type: multipart/mixed; boundary="b"' '' '--b' 'Content-Type: text/plain' '' \
  'Hello Bob' '--b' 'Content-Type: application/octet-stream' \
  'Content-Disposition: attachment; filename="data.bin"' 'Content-Transfer-Encoding: base64' '' \
  'AAEC/w==' '--b' 'Content-Type: application/octet-stream' \
  'Content-Disposition: attachment; filename="data.bin"' 'Content-Transfer-Encoding: base64' '' \
  'c2Vjb25k' '--b--' > m.eml

"$BENCH" mime m.eml >out.txt 2>err.txt || fail "mime: $(cat err.txt)"
grep -qxF 'From: Doe, Ann <ann@example.org>' out.txt || fail "from: $(cat out.txt)"
grep -qxF 'Subject: Grüße' out.txt || fail "subject: $(cat out.txt)"
grep -qxF 'Priority: 1' out.txt || fail "priority: $(cat out.txt)"
grep -qxF 'Attachment: data.bin (4 bytes, application/octet-stream)' out.txt ||
  fail "attachment: $(cat out.txt)"
grep -qxF 'Attachment: data (2).bin (6 bytes, application/octet-stream)' out.txt ||
  fail "second attachment: $(cat out.txt)"
grep -qF 'Hello Bob' out.txt || fail "body: $(cat out.txt)"

"$BENCH" mime m.eml --extract data.bin >data.bin 2>err.txt || fail "extract: $(cat err.txt)"
cmp -s data.bin <(printf '\0\1\2\377') || fail "extracted bytes: $(od -An -tx1 data.bin)"
"$BENCH" mime m.eml --extract 'data (2).bin' >second.bin 2>err.txt || fail "extract: $(cat err.txt)"
[[ "$(cat second.bin)" == second ]] || fail "second attachment's bytes: $(od -An -c second.bin)"

if "$BENCH" mime m.eml --extract missing.bin >/dev/null 2>err.txt; then fail "a missing name"; fi
grep -qF 'no attachment "missing.bin"' err.txt || fail "missing: $(cat err.txt)"
: > empty.eml
if "$BENCH" mime empty.eml >/dev/null 2>err.txt; then fail "an empty file read"; fi
grep -qF 'could not be read' err.txt || fail "empty: $(cat err.txt)"
echo ok
