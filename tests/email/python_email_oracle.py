"""What Python's own e-mail package reads from messages, for the reader's tests.

    python3 python_email_oracle.py build FOLDER   writes messages made with
        Python's generator into FOLDER (gen_*.eml)
    python3 python_email_oracle.py read FILE...  prints, per message, the
        fields as Python's email package reads them

Output: "MSG name", then "KEY hex" lines (hex of the UTF-8 text), "END".
Keys: SUBJECT, FROM, TO, CC, BCC (one line per address), DATE (seconds,
the zone ignored; empty when unreadable), BODYTYPE, BODY, ATTACH (name hex,
a space, content hex; the name is "-" when the part has none).
"""
import binascii
import calendar
import email
import os
import re
import sys
from email import policy
from email.header import decode_header, make_header
from email.message import EmailMessage
from email.mime.application import MIMEApplication
from email.mime.image import MIMEImage
from email.mime.multipart import MIMEMultipart
from email.mime.text import MIMEText
from email.utils import getaddresses, parsedate_tz


def hx(text):
    if isinstance(text, bytes):
        return text.hex()
    return text.encode('utf-8', 'surrogatepass').hex()


def unfold(raw):
    # Continuation lines are joined without their leading white space.
    return re.sub(r'[ \t]*\r?\n[ \t]+', '', raw)


def decode(raw):
    try:
        return str(make_header(decode_header(raw)))
    except Exception:
        return ''


def addresses(values):
    out = []
    for name, address in getaddresses([unfold(str(v)) for v in values]):
        if not name and not address:
            continue
        name = decode(name)
        out.append('%s <%s>' % (name, address) if name else address)
    return out


def text_of(part):
    payload = part.get_payload(decode=True) or b''
    charset = part.get_content_charset() or 'us-ascii'
    try:
        return payload.decode(charset, 'replace')
    except LookupError:
        return payload.decode('cp1252', 'replace')


UU_BEGIN = re.compile(r'^begin [0-7]+ (\S+)\s*$')


def uu_blocks(text):
    """Uuencoded files inside a text body: (name, bytes)."""
    blocks, lines, i = [], text.splitlines(), 0
    while i < len(lines):
        m = UU_BEGIN.match(lines[i])
        i += 1
        if not m:
            continue
        data = b''
        while i < len(lines) and not lines[i].startswith('end'):
            line = lines[i]
            i += 1
            if not line or (ord(line[0]) - 32) & 63 == 0:
                break
            data += binascii.a2b_uu(line)
        blocks.append((m.group(1), data))
    return blocks


def read(path):
    with open(path, 'rb') as f:
        data = f.read()
    raw = email.message_from_bytes(data)  # compat32: headers as written
    msg = email.message_from_bytes(data, policy=policy.default)
    print('MSG', os.path.basename(path))
    print('SUBJECT', hx(decode(unfold(str(raw.get('Subject', ''))))))
    sender = unfold(str(raw.get('From', '')))
    if re.search(r'<[^>]*>', sender):
        pairs = addresses([sender])
        sender = pairs[0] if pairs else ''
    print('FROM', hx(sender.strip()))
    for key in ('To', 'Cc', 'Bcc'):
        for address in addresses(raw.get_all(key, [])):
            print(key.upper(), hx(address))
    date = parsedate_tz(str(raw.get('Date', ''))) if raw.get('Date') else None
    # The zone is ignored: the time is read as written.
    print('DATE', hx(str(calendar.timegm(date[:9])) if date else ''))
    try:
        body = msg.get_body(preferencelist=('html', 'plain'))
    except Exception:
        body = None
    if body is not None:
        print('BODYTYPE', hx(body.get_content_type()))
        text = text_of(body)
        print('BODY', hx(text))
    for part in msg.walk():
        if part.is_multipart() or part is body:
            continue
        if part.get_content_disposition() in ('attachment', 'inline'):
            name = part.get_filename()
            content = part.get_payload(decode=True) or b''
            print('ATTACH', hx(name) if name else '-', content.hex())
    if body is not None and body.get_content_type() == 'text/plain':
        for name, content in uu_blocks(text_of(body)):
            print('ATTACH', hx(name), content.hex())
    print('END')


def save(folder, name, message, smtp=False):
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(message.as_bytes(policy=policy.SMTP if smtp else policy.default))


def build(folder):
    # Alternative, with a long UTF-8 subject the generator folds into words.
    m = EmailMessage()
    m['Subject'] = 'Grüße aus Köln – ein ziemlich langer Betreff, der umbrochen wird'
    m['From'] = 'Jürgen Müller <juergen@example.de>'
    m['To'] = '"Doe, Ann" <ann@example.org>, bob@example.org'
    m['Cc'] = 'Carol <carol@example.net>'
    m['Date'] = 'Tue, 14 Mar 2023 09:26:53 +0100'
    m['X-Priority'] = '1'
    m.set_content('Hallo Ann,\nschöne Grüße.\n')
    m.add_alternative('<html><body><p>Hallo <b>Ann</b>, schöne Grüße.</p></body></html>\n',
                      subtype='html')
    save(folder, 'gen_alternative.eml', m, smtp=True)

    # Nested: mixed [alternative [plain, html], image, mixed [csv, binary]].
    outer = MIMEMultipart('mixed')
    outer['Subject'] = '=?koi8-r?b?' + binascii.b2a_base64(
        'Отчёт за март'.encode('koi8-r'), newline=False).decode() + '?='
    outer['From'] = 'reports@example.ru'
    outer['To'] = 'team@example.ru'
    outer['Date'] = '01 Apr 23 08:00:00 GMT'
    alternative = MIMEMultipart('alternative')
    alternative.attach(MIMEText('Отчёт во вложении.\n', 'plain', 'koi8-r'))
    alternative.attach(MIMEText('<p>Отчёт во вложении.</p>\n', 'html', 'koi8-r'))
    outer.attach(alternative)
    image = MIMEImage(bytes(range(256)) * 3, 'png')
    image.add_header('Content-Disposition', 'attachment', filename='chart.png')
    outer.attach(image)
    inner = MIMEMultipart('mixed')
    csv = MIMEText('a;b\n1;2\n', 'csv')
    csv.add_header('Content-Disposition', 'attachment', filename='rows.csv')
    inner.attach(csv)
    blob = MIMEApplication(b'\x00\x01\x02PK\x03\x04' * 50)
    blob.add_header('Content-Disposition', 'attachment', filename='data.bin')
    inner.attach(blob)
    outer.attach(inner)
    save(folder, 'gen_nested.eml', outer)

    # ISO-8859-2 in quoted-printable words and body, and an unnamed part.
    m = MIMEMultipart()
    m['Subject'] = '=?iso-8859-2?q?Za=BF=F3=B3=E6_g=EA=B6l=B1_ja=BC=F1?='
    m['From'] = '=?iso-8859-2?q?Pawe=B3?= <pawel@example.pl>'
    m['To'] = 'kasia@example.pl'
    m['Bcc'] = 'audit@example.pl'
    m.attach(MIMEText('Zażółć gęślą jaźń.\n', 'plain', 'iso-8859-2'))
    unnamed = MIMEApplication(b'%PDF-1.4 not really\n', 'pdf')
    unnamed.add_header('Content-Disposition', 'attachment')
    m.attach(unnamed)
    save(folder, 'gen_iso88592.eml', m)

    # A uuencoded file inside a plain body.
    payload = bytes(range(0, 256, 3)) * 5
    lines = ['begin 644 table.dat']
    for i in range(0, len(payload), 45):
        lines.append(binascii.b2a_uu(payload[i:i + 45]).decode().rstrip('\n'))
    lines += ['`', 'end']
    m = EmailMessage()
    m['Subject'] = 'uuencoded'
    m['From'] = 'old@example.com'
    m['To'] = 'new@example.com'
    m.set_content('See below.\n\n' + '\n'.join(lines) + '\n\nBye.\n')
    save(folder, 'gen_uuencode.eml', m)


if __name__ == '__main__':
    if sys.argv[1] == 'build':
        build(sys.argv[2])
    else:
        for path in sys.argv[2:]:
            read(path)
