"""What Python's own e-mail package reads from messages, for the reader's tests.

    python3 python_email_oracle.py build FOLDER   writes messages made with
        Python's generator into FOLDER (gen_*.eml)
    python3 python_email_oracle.py read FILE...  prints, per message, the
        fields as Python's email package reads them

Output: "MSG name", then "KEY hex" lines (hex of the UTF-8 text), "END".
Keys: SUBJECT, FROM, TO, CC, BCC (one line per address), DATE (seconds,
the zone ignored; empty when unreadable), BODYTYPE, BODY, ATTACH (name hex,
a space, content hex; the name is "-" when the part has none, and a name met
before in the message is shown as the reader shows it: "dup (2).txt").

    python3 python_email_oracle.py sent FILE...  prints what policy.default
        reads from messages this program wrote: SUBJECT, FROM, TO, CC (display
        name and address, one line each), BODYTYPE, CHARSET (of the body
        part), BODY, ATTACH (file name hex, a space, content hex), INNER
        (an attached message's subject and plain text, "|" between), PARTS
        (the types of every part in order, separated by spaces)
"""
import base64
import binascii
import calendar
import email
import os
import random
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
    # The subject as policy.default reads it: folds keep their white space,
    # a "=?" that starts no encoded word is text.
    subject = msg['Subject']
    print('SUBJECT', hx(str(subject) if subject is not None else ''))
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
    attachments = []
    for part in msg.walk():
        if part.is_multipart() or part is body:
            continue
        # A part named by its disposition or only by its type is a file.
        named = part is not msg and part.get_filename() is not None
        if part.get_content_disposition() in ('attachment', 'inline') or named:
            attachments.append((part.get_filename() or '-', part.get_payload(decode=True) or b''))
    if body is not None and body.get_content_type() == 'text/plain':
        attachments += uu_blocks(text_of(body))
    names = numbered([name for name, _ in attachments])
    for name, (_, content) in zip(names, attachments):
        print('ATTACH', hx(name) if name != '-' else '-', content.hex())
    print('END')


def numbered(names):
    """Names as the reader shows them: a repeated one gets its count."""
    taken, out = set(), []
    for name in names:
        if name != '-' and name in taken:
            stem, dot, ext = name.rpartition('.')
            stem, tail = (stem, '.' + ext) if dot and stem else (name, '')
            n = 2
            while '%s (%d)%s' % (stem, n, tail) in taken:
                n += 1
            name = '%s (%d)%s' % (stem, n, tail)
        taken.add(name)
        out.append(name)
    return out


def read_sent(path):
    with open(path, 'rb') as f:
        msg = email.message_from_binary_file(f, policy=policy.default)
    print('MSG', os.path.basename(path))
    print('SUBJECT', hx(str(msg['Subject'] or '')))
    for key in ('From', 'To', 'Cc'):
        header = msg[key]
        for address in (header.addresses if header is not None else ()):
            print(key.upper(), hx('%s|%s' % (address.display_name, address.addr_spec)))
    body = msg.get_body(preferencelist=('html', 'plain'))
    if body is not None:
        print('BODYTYPE', hx(body.get_content_type()))
        print('CHARSET', hx(body.get_content_charset() or ''))
        print('BODY', hx(body.get_content()))
    for part in msg.iter_attachments():
        print('ATTACH', hx(part.get_filename() or '-'), (part.get_payload(decode=True) or b'').hex())
        if part.get_content_type() == 'message/rfc822':
            inner = part.get_content()
            text = inner.get_body(preferencelist=('plain',))
            print('INNER', hx('%s|%s' % (inner['Subject'], text.get_content() if text else '')))
    print('PARTS', hx(' '.join(part.get_content_type() for part in msg.walk())))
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

    # Attachments that share a name: three "dup.txt" (one inline) and two
    # "README" without an extension, each with its own bytes.
    m = MIMEMultipart()
    m['Subject'] = 'duplicates'
    m['From'] = 'dup@example.org'
    m['To'] = 'reader@example.org'
    m.attach(MIMEText('Five files, two names.\n'))
    for name, content, disposition in (('dup.txt', b'first\n', 'attachment'),
                                       ('README', b'readme one', 'attachment'),
                                       ('dup.txt', b'the second dup\n', 'attachment'),
                                       ('dup.txt', b'third', 'inline'),
                                       ('README', b'readme two', 'attachment')):
        part = MIMEApplication(content)
        part.add_header('Content-Disposition', disposition, filename=name)
        m.attach(part)
    save(folder, 'gen_duplicates.eml', m)

    # A 3,000,000-byte attachment written as one base64 line, after a body
    # of its own written as one base64 line of 216,000 characters.
    big = random.Random(5).randbytes(3000000)
    text = ('Строка текста. ' * 6000).encode('utf-8')
    raw = ('Subject: one line each\r\nFrom: long@example.org\r\nTo: reader@example.org\r\n'
           'MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="one"\r\n\r\n'
           '--one\r\nContent-Type: text/plain; charset=utf-8\r\n'
           'Content-Transfer-Encoding: base64\r\n\r\n').encode()
    raw += base64.b64encode(text) + b'\r\n--one\r\nContent-Type: application/octet-stream\r\n'
    raw += b'Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; '
    raw += b'filename="big.bin"\r\n\r\n' + base64.b64encode(big) + b'\r\n--one--\r\n'
    with open(os.path.join(folder, 'gen_longline.eml'), 'wb') as f:
        f.write(raw)

    # Adjacent ISO-2022-JP words: each ends in ASCII and the next starts
    # with an escape of its own; folded, and on one line with a blank.
    def jis(text):
        return '=?ISO-2022-JP?B?%s?=' % base64.b64encode(text.encode('iso-2022-jp')).decode()
    raw = ('Subject: %s\r\n %s %s\r\nFrom: %s%s <taro@example.jp>\r\nTo: reader@example.jp\r\n'
           'Content-Type: text/plain; charset=iso-2022-jp\r\n\r\n' %
           (jis('日本語の'), jis('件名です'), jis('。テスト'), jis('山田'), jis('太郎')))
    with open(os.path.join(folder, 'gen_iso2022jp.eml'), 'wb') as f:
        f.write(raw.encode('ascii') + '本文です。\r\n'.encode('iso-2022-jp'))


# Charset labels of the WHATWG encoding list that Python's codecs know; a
# message per label, its subject in two encoded words and its body in the
# charset. The reader reads every label ICU knows as named.
LABELS = [
    'utf-8', 'utf8', 'unicode-1-1-utf-8', 'ibm866', 'cp866', '866',
    'iso-8859-2', 'latin2', 'l2', 'iso-8859-3', 'latin3', 'iso-8859-4', 'latin4',
    'iso-8859-5', 'cyrillic', 'iso-8859-6', 'arabic', 'asmo-708', 'iso-8859-7', 'greek',
    'greek8', 'elot_928', 'iso-8859-8', 'hebrew', 'iso-8859-10', 'latin6', 'iso-8859-13',
    'iso-8859-14', 'iso-8859-15', 'latin-9', 'iso-8859-16', 'koi8-r', 'koi8_r', 'koi8-u',
    'macintosh', 'mac', 'tis-620', 'iso-8859-11', 'windows-874', 'cp1250', 'windows-1250',
    'cp1251', 'windows-1251', 'cp1252', 'windows-1252', 'cp1253', 'windows-1253', 'cp1254',
    'windows-1254', 'iso-8859-9', 'latin5', 'cp1255', 'windows-1255', 'cp1256',
    'windows-1256', 'cp1257', 'windows-1257', 'cp1258', 'windows-1258', 'x-mac-cyrillic',
    'gbk', 'gb2312', 'gb18030', 'big5', 'big5-hkscs', 'euc-jp', 'iso-2022-jp', 'shift_jis',
    'sjis', 'ms932', 'euc-kr', 'ks_c_5601-1987', 'korean', 'utf-16be', 'utf-16le', 'utf-16',
    'us-ascii', 'ascii', 'iso-8859-1', 'latin1', 'cp819',
]
SAMPLE = ('Grüße Ελλάδα Привет Ґанок ไทย 中文 日本語 한국어 עברית العربية € '
          'Zażółć Şişli Ăă Țț Čč ŐŰ ĀĒ ½')


def sample_in(label):
    """The characters of the sample the label can hold, and at least one."""
    kept = ''.join(c for c in SAMPLE if _holds(label, c))
    return re.sub(' +', ' ', kept).strip() or 'plain'


def _holds(label, c):
    try:
        return c.encode(label).decode(label) == c
    except (UnicodeError, LookupError):
        return False


def word(label, data):
    return '=?%s?B?%s?=' % (label, base64.b64encode(data).decode())


def build_headers(folder):
    """Messages of the cases below, each checked against policy.default."""
    import codecs
    for label in LABELS:
        try:
            codecs.lookup(label)
        except LookupError:
            continue
        text = sample_in(label)
        half = len(text) // 2
        # Two words: each a whole run of characters in its charset.
        subject = ' '.join(word(label, part.encode(label)) for part in (text[:half], text[half:])
                           if part)
        raw = ('Subject: %s\r\nFrom: a@example.org\r\nTo: b@example.org\r\nMIME-Version: 1.0\r\n'
               'Content-Type: text/plain; charset=%s\r\nContent-Transfer-Encoding: base64\r\n\r\n'
               % (subject, label)).encode('ascii')
        raw += base64.encodebytes((text + '\n').encode(label)).replace(b'\n', b'\r\n')
        name = re.sub('[^a-z0-9]', '_', label.lower())
        with open(os.path.join(folder, 'gen_charset_%s.eml' % name), 'wb') as f:
            f.write(raw)

    subjects = [
        'Is 1+1 =?2 or not',
        'Re: a long subject that\r\n was folded\r\n\tonce more',
        'a fold\r\n \r\n over a line of blanks',
        'word =?utf-8?q?caf=C3=A9?= and =?iso-8859-1?q?caf=E9?= too',
        '=?utf-8?q?Gr=C3=BC=C3=9Fe?=\r\n =?utf-8?q?_aus_K=C3=B6ln?=',
        'trailing blanks  ',
        '=?utf-8?q?not closed',
        'x =?utf-8?z?bad?= y',
        word('utf-16', 'Первое '.encode('utf-16')) + ' ' + word('utf-16', 'второе'.encode('utf-16')),
        word('utf-16le', 'Ελλάδα'.encode('utf-16-le')),
        word('gbk', '你好，世界'.encode('gbk')),
        word('tis-620', 'สวัสดี'.encode('tis-620')),
        word('cp1253', 'Καλημέρα'.encode('cp1253')),
    ]
    for i, subject in enumerate(subjects):
        raw = ('Subject: %s\r\nFrom: a@example.org\r\nTo: b@example.org\r\n'
               'Content-Type: text/plain\r\n\r\nbody\r\n' % subject).encode('utf-8')
        with open(os.path.join(folder, 'gen_subject_%02d.eml' % i), 'wb') as f:
            f.write(raw)

    # Attachment names in RFC 2231 form, quoted, folded, and over folds
    # of blanks alone.
    parts = [
        ('application/pdf', "attachment; filename*=UTF-8''%E2%82%AC%20rates.pdf"),
        ('text/csv', "attachment; filename*0*=UTF-8''%D0%9E%D1%82; filename*1*=%D1%87%D1%91%D1%82;"
                     ' filename*2=".csv"'),
        ('application/octet-stream', 'attachment; filename*0="a long name, "; '
                                     'filename*1="in two parts.bin"'),
        ('application/octet-stream', "attachment; filename*=iso-8859-1'en'caf%E9.bin"),
        ('application/octet-stream', 'attachment; filename="semi;colon \\"q\\".bin"'),
        ('image/png', "attachment;\r\n filename*0*=utf-8''%E6%97%A5;\r\n filename*1*=%E6%9C%AC.png"),
        ('application/zip', 'attachment;\r\n \r\n\tfilename="after blanks.zip"'),
        ('application/octet-stream', 'attachment; filename=plain.bin; filename*=UTF-8''other.bin'),
    ]
    raw = ('Subject: names\r\nFrom: a@example.org\r\nTo: b@example.org\r\nMIME-Version: 1.0\r\n'
           'Content-Type: multipart/mixed;\r\n \r\n boundary="b1"\r\n\r\n'
           '--b1\r\nContent-Type: text/plain\r\n\r\nThe body.\r\n')
    for i, (ctype, disposition) in enumerate(parts):
        raw += ('--b1\r\nContent-Type: %s\r\n \r\nContent-Disposition: %s\r\n\r\n'
                'content %d\r\n' % (ctype, disposition, i))
    raw += '--b1--\r\n'
    with open(os.path.join(folder, 'gen_names.eml'), 'wb') as f:
        f.write(raw.encode('ascii'))

    # Files named only by their type's "name": without a disposition, with
    # one that names nothing, in RFC 2231 and in RFC 2047 form; a second text
    # part named so; an unnamed picture whose disposition comes first.
    raw = ('Subject: type names\r\nFrom: a@example.org\r\nTo: b@example.org\r\n'
           'MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="b3"\r\n\r\n'
           '--b3\r\nContent-Type: text/plain\r\n\r\nThe body.\r\n'
           '--b3\r\nContent-Type: application/pdf; name="report.pdf"\r\n'
           'Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n'
           '--b3\r\nContent-Type: application/octet-stream; name="plain-ascii.bin"\r\n'
           'Content-Disposition: attachment\r\n\r\nascii\r\n'
           "--b3\r\nContent-Type: application/octet-stream; name*=UTF-8''%E2%82%AC%20rates.bin\r\n"
           'Content-Disposition: attachment\r\n\r\neuro\r\n'
           '--b3\r\nContent-Type: application/octet-stream;\r\n'
           ' name="=?UTF-8?B?0J7RgtGH0ZHRgi5iaW4=?="\r\nContent-Disposition: attachment\r\n\r\n'
           'cyrillic\r\n'
           '--b3\r\nContent-Type: text/plain; name="notes.txt"\r\n\r\nsecond text, named\r\n'
           '--b3\r\nContent-Disposition: attachment\r\nContent-Type: image/png\r\n\r\npng\r\n'
           '--b3--\r\n')
    with open(os.path.join(folder, 'gen_type_names.eml'), 'wb') as f:
        f.write(raw.encode('ascii'))

    # A named text part before any body, and an unnamed one, then the body.
    raw = ('Subject: text first\r\nFrom: a@example.org\r\nTo: b@example.org\r\n'
           'MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary="b2"\r\n\r\n'
           '--b2\r\nContent-Type: text/plain; charset=utf-8\r\n'
           'Content-Disposition: attachment; filename="notes.txt"\r\n\r\nnotes\r\n'
           '--b2\r\nContent-Disposition: attachment\r\nContent-Type: text/plain\r\n\r\n'
           'unnamed\r\n'
           '--b2\r\nContent-Type: text/plain\r\n\r\nThe real body.\r\n--b2--\r\n')
    with open(os.path.join(folder, 'gen_text_first.eml'), 'wb') as f:
        f.write(raw.encode('ascii'))


if __name__ == '__main__':
    if sys.argv[1] == 'build':
        build(sys.argv[2])
        build_headers(sys.argv[2])
    elif sys.argv[1] == 'sent':
        for path in sys.argv[2:]:
            read_sent(path)
    else:
        for path in sys.argv[2:]:
            read(path)
