#!/usr/bin/env bash
# Writes the seeds of the table fuzz targets into DIR: the kinds of file the
# table tests read and write back byte for byte (CSV and table text with ';'
# and tab, in the ANSI page, cp1251, UTF-8 with and without its mark and
# UTF-16), quoted fields over line breaks (a cell of 12,000 lines, one of
# 1.5 MB over three), and the bad inputs of the reader's tests (declared
# counts out of range, a lone header word, an open quote, files cut in the
# middle of a quoted cell or of a character, NUL bytes, UTF-16 in either
# byte order with and without its mark, a UTF-16 NUL, lone surrogates, a
# mark alone, ragged rows, stray quotes), carriage returns alone as line
# ends, and UTF-16 without a mark holding characters whose low byte is 0;
# text after closing quotes, rows of mixed line ends and files without a
# last line end.
#
#   make-table-seeds.sh DIR
set -euo pipefail
DIR=$1
/usr/bin/python3 - "$DIR" <<'PY'
import os, sys
d = sys.argv[1]
def put(name, data):
    with open(os.path.join(d, name), 'wb') as f:
        f.write(data)
def field(b):
    return b'"' + b.replace(b'"', b'""') + b'"' if any(c in b for c in b'",\r\n') else b
cells = [b'v' + bytes([b]) + b'w' for b in range(1, 256)]
put('ansi.csv', b''.join(b','.join(field(c) for c in cells[i:i + 5]) + b'\r\n'
                         for i in range(0, len(cells), 5)))
plain = [c for c in cells if c[1] not in b';\r\n']
for page in (1252, 1251):
    rows = [plain[i:i + 4] for i in range(0, len(plain), 4)]
    put('semi%d.txt' % page, b'table;4;%d;%d;A;B;C;D;\r\n' % (len(rows), page) +
        b''.join(b''.join(c + b';' for c in r) + b'\r\n' for r in rows))
put('tab.txt', b'table\t3\t3\t1252\tA\tB\tC\t\r\n\tb\tc\t\r\nx\t\tz\t\r\n\t\t\t\r\n')
u16 = lambda s: b'\xff\xfe' + s.encode('utf-16-le', 'surrogatepass')
put('u16.txt', u16('table\t2\t2\t1200\tИмя\tГород\t\r\nИван\tZürich\t\r\n\tН\t\r\n'))
put('u16.csv', u16('И,"a,b","q""q"\r\n,,Н\r\n'))
u8 = 'Иван,"Н, И",x\r\na,,"Н\r\nИ"\r\n'.encode()
put('u8.csv', u8)
put('u8mark.csv', b'\xef\xbb\xbf' + u8)
put('u8.txt', 'table;2;1;65001;И;Н;\r\nИН;НИ;\r\n'.encode())
put('quoted.csv', b'a,"b\r\nc",d\r\n"x\ny",z\n"a""\r\nb"\r\nx\r\n"open\r\nrest')
for i, header in enumerate([b'table;4294967295;4294967295;;A;', b'table;100000000000000000000;;;A;',
                            b'table;-1;-1;-1;A;', b'table;;;;A;', b'Table;2;;;', b'tablet;x y',
                            b'table\t\t\t\tName']):
    put('header%d.txt' % i, header + b'\r\na;b\r\n\r\nc;d\r\n')
put('word.txt', b'table')
put('nul.txt', b'a;b\r\nc\x00d;e\r\n')
put('odd16.txt', u16('a;b\r\nc') + b'd')
put('surrogates.txt', b'\xff\xfe' + b'\x00\xd8;\x00\x00\xdc')
put('mark.txt', b'\xff\xfe')
put('bigendian.txt', b'\xfe\xff\x00a\x00;\x00b')
put('empty.txt', b'')
many = b'"start\r\n' + b''.join(b'line %d\r\n' % i for i in range(12000)) + b'end",z\r\nq,r\r\n'
put('manylines.csv', many)
put('manylines-cut.csv', many[:len(many) // 2])
piece = b'p' * (512 * 1024)
put('megabyte.csv', b'a,"' + piece + b'\r\n' + piece + b'\n' + piece + b'",b\r\nc,d,e\r\n')
put('nul.csv', b'a\x00b,"c\x00\r\nd"\r\n\x00,x\r\n')
put('everybyte.csv', b''.join(b'"v' + bytes([b]).replace(b'"', b'""') + b'w"' +
                              (b'\r\n' if b % 8 == 7 else b',') for b in range(256)))
text = 'Иван,"Н,\r\nИ"\r\nx,"' + '""y""' + '"\r\n'
put('u16be.csv', b'\xfe\xff' + text.encode('utf-16-be'))
put('u16be-bare.csv', text.encode('utf-16-be'))
put('u16le-bare.csv', text.encode('utf-16-le'))
put('u16-nul.csv', b'\xff\xfe' + 'a,b\r\nc\x00d\r\n'.encode('utf-16-le'))
put('u16-cut.csv', (b'\xff\xfe' + text.encode('utf-16-le'))[:-3])
put('u8-cut.csv', 'a,"Иван\r\nНН'.encode()[:-1])
put('empty-cell.csv', b'""\r\nx\r\n')
put('empty-lines.csv', b'\r\n\na,b\r\n\r\nc,d\r\n')
put('open-end.csv', b'a,"open\r\nrest\n')
put('ragged.csv', b'a,b,c\r\nd\r\ne,f,g,h\r\n,\r\n')
put('stray.csv', b'5" pipe,3\r\n6" pipe,4\r\n"a"b,c\r\nx,yy"z"\r\n')
put('tabs.tsv', b'a\t"b\tc"\t"d""e"\r\n1\t2\t"x\r\ny"\r\n')
# Carriage returns alone as line ends, in and out of quotes, and mixed.
put('cr.csv', b'a,b\rc,"d\re"\r\r"x\r\ny",z\r')
put('cr-mixed.csv', b'a\r\nb\rc\nd\r')
put('cr.txt', b'table;2;2;;A;B;\ra;b;\rc;d;\r')
put('cr-edge.csv', b'x' * (256 * 1024 - 1) + b'\r\ny\r')
# UTF-16 without a mark holding characters whose low byte is 0, and zero
# bytes that fit more than one reading.
low0 = 'name,\u0100\r\n\u3000,\u4e00\r\n"\u4e00\r\u3000",x\r'
put('u16le-low0.csv', low0.encode('utf-16-le'))
put('u16be-low0.csv', low0.encode('utf-16-be'))
put('u16le-ideographs.csv', '\u4e00\n\u4e00\n'.encode('utf-16-le'))
put('u16le-d00.csv', 'a,\u0d00\r\nb,\u0d0a\r\n'.encode('utf-16-le'))
put('nul-feeds.txt', b'a\x00b\nc\x00d\n')
# Text after a closing quote, kept up to the separator; rows of every line
# end, and files without a last one.
put('after-quote.csv', b'"id" , "name"\r\n"1" , "Ann"\r\n"a" ,b\r\n"x"y"z",w\r\n')
put('mixed-ends.csv', b'a,b\r\nc,d\ne,f\rg,"h\r\ni"\n\r\nj,k')
put('mixed-ends.txt', b'table;2;3;;A;B;\r\na;b;\nc;d;\re;f;')
put('mixed-ends.tsv', b'\n\r\na\tb\nc\t"d\re"\r')
PY
