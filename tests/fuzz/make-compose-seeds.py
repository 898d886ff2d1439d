"""Writes the seeds of message_compose_fuzz into a folder: the fields a user
types, NUL-separated (subject, sender name, sender address, To, Cc, body,
attachment title, charset number as the first character).

    make-compose-seeds.py DIR
"""
import os
import sys

folder = sys.argv[1]
LONG = 'x' * 2000
WORDS = ' '.join(['word'] * 400)
SEEDS = {
    # The first character 0 attaches the body as an enclosed message.
    'enclosed': ['Fwd: inner', 'Ann', 'a@x.org', 'b@x.org', '',
                 'Subject: inner\r\n\r\nGr\u00fc\u00dfe\nline\rend', 'inner.eml', '\x00'],
    'plain': ['Hello', 'Ann Example', 'ann@example.org', 'bob@example.org', '', 'Hi Bob.\n',
              '', 'v'],
    'scripts': ['Тест Ελληνικά 日本語 😀', 'Привет Мир', 'p@example.ru',
                '"Doe, Ann" <ann@x.org>, 山田 <y@x.jp>', 'c@x.org', 'Привет\nΚαλημέρα\n你好 🎉\n',
                'отчёт.pdf', 'v'],
    'line-breaks': ['Hi\r\nBcc: victim@x.org', 'Evil\r\nX-Injected: yes', 'e@x.org',
                    'a@x.org>\r\nRCPT TO:<b@y.org', 'Name\n <c@x.org>', 'body\r.\r\n.\n',
                    'a\r\nb.txt', '\x05'],
    'long-words': [LONG, 'N' * 300, 'n@x.org', ', '.join('r%d@x.org' % i for i in range(200)),
                   '', LONG + '\n' + WORDS, 'f' * 150 + '.txt', '\x16'],
    'long-subject-words': [WORDS, '', 's@x.org', 'a@x.org', '', WORDS, '', '\x15'],
    'encoded-look': ['=?utf-8?B?SGk=?= literal', '=?utf-8?q?x?=', 'q@x.org',
                     '=?utf-8?q?J=C3=BCrgen?= <j@x.org>', '', '=?x?B?y?=', '=?a?b?c?=', '\x0b'],
    'blanks': ['  padded  ', ' ', 'b@x.org', ' ; ,, ;', '\t', '\t\n', ' ', '\x0c'],
    'iso-2022-jp': ['日本語の件名です。とても長い件名になるようにもう少し書きます。', '山田太郎',
                    'taro@example.jp', 'hanako@example.jp', '', '本文です。\n', '資料.txt',
                    '\x0b'],
    'bad-utf8': ['\udcff\udcfe abc', '\udc80', 'x@y', 'z@w', '', '\udcc3\udca9', '', '\x12'],
}
for name, fields in SEEDS.items():
    data = '\0'.join(fields).encode('utf-8', 'surrogateescape')
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
