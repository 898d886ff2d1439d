#!/usr/bin/env bash
# Writes the seeds of mime_fuzz into DIR: the messages of Python's e-mail
# tests, messages made with Python's generator (alternative, nested,
# encoded words, uuencode, attachments that share a name, a 3 MB attachment
# on one base64 line, adjacent ISO-2022-JP words, files named only by their
# type, a forward of alternatives and enclosed messages) and a few hostile ones
# (deep nesting, long lines, an unclosed boundary, junk base64, a one-line
# base64 part cut off inside a line, a 1 MB header line, 10,000 parameters,
# charsets no converter knows).
#
#   make-mime-seeds.sh DIR
set -euo pipefail
DIR=$1
HERE=$(dirname "$(realpath "$0")")
cp /usr/lib/python3.11/test/test_email/data/msg_*.txt "$DIR/"
/usr/bin/python3 "$HERE/../email/python_email_oracle.py" build "$DIR"
/usr/bin/python3 - "$DIR" <<'PY'
import os, sys
d = sys.argv[1]
def w(name, text):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(text.encode('latin-1').replace(b'\n', b'\r\n'))
deep = 'Content-Type: multipart/mixed; boundary=b0\n\n'
for i in range(200):
    deep += '--b%d\nContent-Type: multipart/mixed; boundary=b%d\n\n' % (i, i + 1)
w('hostile_deep.eml', deep + '--b200\nContent-Type: text/plain\n\nx\n')
w('hostile_long.eml', 'Subject: ' + 'x' * 40000 + '\nX: ' + '=?utf-8?q?a?=' * 3000 +
  '\n\n' + 'y' * 70000 + '\n')
w('hostile_oneline.eml', 'Content-Type: multipart/mixed; boundary=b\n\n--b\n'
  'Content-Disposition: attachment; filename=dup\nContent-Transfer-Encoding: base64\n\n' +
  'QUJD' * 50000 + '--b\nContent-Disposition: attachment; filename=dup\n\n' + 'x' * 70000)
w('hostile_header_mb.eml', 'Subject: ' + '=?utf-8?q?a?= =?' * 70000 + '\nContent-Type: text/plain; '
  'charset=' + 'x' * 1000000 + '\n\nbody\n')
w('hostile_params.eml', 'Content-Type: multipart/mixed; boundary=b\n\n--b\n'
  'Content-Disposition: attachment; ' + '; '.join('filename*%d*=%%41' % i for i in range(10000)) +
  '\n\nx\n--b\nContent-Disposition: attachment; filename*99999999999999999999999=a; '
  "filename*=x-unknown''%FF%FE\n\ny\n--b--\n")
w('hostile_charsets.eml', 'Subject: ' + ' '.join('=?%s?q?=E9=FF=00?=' % c for c in (
  'x-unknown', 'utf-16', 'utf-32', 'utf-7', 'hz-gb-2312', 'iso-2022-jp', 'gbk', 'tis-620',
  '*', '?', 'utf-8*en', 'a' * 200)) + '\nContent-Type: text/plain; charset=x-unknown\n\n\xe9\n')
w('forward.eml', 'From: a@x.org\nTo: b@x.org\nSubject: forward me\nMIME-Version: 1.0\n'
  'Content-Type: multipart/mixed; boundary=out\n\n--out\n'
  'Content-Type: multipart/alternative; boundary=alt\n\n--alt\nContent-Type: text/plain\n\n'
  'plain\n--alt\nContent-Type: text/html\n\n<p>html</p>\n--alt--\n--out\n'
  'Content-Type: application/pdf; name="report.pdf"\nContent-Transfer-Encoding: base64\n\n'
  'JVBERi0xLjQK\n--out\nContent-Type: message/rfc822; name*=UTF-8\'\'%E2%82%AC.eml\n\n'
  'Subject: inner\nContent-Transfer-Encoding: 8bit\n\nGr\xfc\xdfe\n--out\n'
  'Content-Disposition: attachment\nContent-Type: image/png; name="=?UTF-8?B?0J4ucG5n?="\n\n'
  'png\n--out--\n')
w('hostile_open.eml', 'Content-Type: multipart/mixed; boundary=b\n\n--b\n'
  'Content-Disposition: attachment; filename=a\nContent-Transfer-Encoding: base64\n\n'
  'SGV*s!bG8=\xff\n--b\nContent-Disposition: attachment\n\nbegin 644 ../x\n#8V%T\n')
PY
