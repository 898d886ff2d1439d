#!/usr/bin/env bash
# Writes the seeds of console_output_fuzz, text_arena_fuzz and
# console_blocks_fuzz into DIR/output, DIR/arena and DIR/blocks: terminal
# output of the kinds programs write (lines that scroll, colours, cursor
# moves and margins, wide characters, titles, the other screen), arenas as a
# program leaves them (empty, one text, a damaged header), and shared blocks
# holding ordinary and hostile records (windows and coordinates at the ends
# of their range, lengths and offsets past the arena, counts of all ones,
# mappings one byte short or of a megabyte under a block's name).
#
#   make-console-seeds.sh DIR
set -euo pipefail
DIR=$1
mkdir -p "$DIR/output" "$DIR/arena" "$DIR/blocks"
{ printf '\x21'; seq 1 200 | sed 's/$/\r/'; } > "$DIR/output/lines"
{ printf '\xa5'; for i in $(seq 1 40); do printf 'line %d\r\n' "$i"; done; } > "$DIR/output/scrollback"
printf '\x3f\033[31mred\033[0m \033[1;44mbold\033[0m\r\n\033[38;5;196mx\033[38;2;1;2;3my\r\n' \
  > "$DIR/output/colours"
{ printf '\x27\033[2;4r'; seq 1 30 | sed 's/$/\r/'; printf '\033[r\033[?1049h\033[2J\033[Hvi\033[?1049l'; } \
  > "$DIR/output/margins"
printf '\x13a\xe4\xb8\xadb\xf0\x9f\x98\x80c\xff\xfe\r\n\033]0;title\007\033]2;t2\033\\\033[6n\t\bz' \
  > "$DIR/output/characters"
{ printf '\x21'; seq 1 20 | sed 's/$/\r/'; printf '\033\t['; seq 1 20 | sed 's/$/c\r/'; } \
  > "$DIR/output/controls-inside"
printf 'ARNA\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\xf0\xff\xff\x07FREE' > "$DIR/arena/empty"
printf 'ARNA\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x18\x00\x00\x00USEDh\x00i\x00\x00\x00\x00\x00' \
  > "$DIR/arena/one-text"
printf 'ARNA\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00\x00\x00USED' > "$DIR/arena/damaged"
/usr/bin/python3 - "$DIR/blocks" <<'PY'
import os, struct, sys
d = sys.argv[1]
# The order console_blocks_fuzz lays its input in, with each record's size.
layout = [('params', 48), ('info', 22), ('cursor', 8), ('copy', 16), ('paste', 4),
          ('mouse', 16), ('size', 12), ('scroll', 8), ('text', 4), ('length', 4),
          ('title', 64), ('clipboard', 8), ('arena', 64), ('cells', 256), ('point', 8),
          ('hostile', 8)]
arena = (b'ARNA\x00\x00\x00\x08' + bytes(8) + b'\x18\x00\x00\x00USED' +
         'hi'.encode('utf-16-le') + bytes(4))
def put(name, **records):
    with open(os.path.join(d, name), 'wb') as f:
        for key, n in layout:
            f.write((records.get(key, b'') + bytes(n))[:n])
def info(w, h, left, top, right, bottom):
    return struct.pack('<hhhhHhhhhhh', w, h, 0, 0, 7, left, top, right, bottom, w, h)
params = struct.pack('<12I', 1, 1, 0, 0, 25, 80, 25, 80, 160, 250, 0, 0)
cells = b''.join(struct.pack('<HH', ord(c), 7) for c in 'dir\u4e2d ' * 13)[:256]
put('zeros')
put('ordinary', params=params, info=info(80, 25, 0, 0, 79, 24), cursor=struct.pack('<II', 25, 1),
    copy=struct.pack('<hhhhBBHI', 0, 0, 10, 2, 0, 1, 0, 1), paste=struct.pack('<I', 24),
    size=struct.pack('<III', 30, 100, 0), scroll=struct.pack('<ii', 1, 1),
    text=struct.pack('<I', 24), title=struct.pack('<I', 5) + 'hello'.encode('utf-16-le'),
    arena=arena, cells=cells, point=struct.pack('<II', 40, 12),
    hostile=struct.pack('<II', 3, 160000))
put('huge-window', params=params, info=info(32767, 32767, 0, 0, 32767, 32767), cells=cells,
    point=struct.pack('<II', 0xFFFF, 0xFFFF), hostile=struct.pack('<II', 0, 47))
put('inverted-window', info=info(-1, -1, 79, 24, 0, 0), hostile=struct.pack('<II', 10, 1 << 20))
put('lengths-past-the-arena', params=struct.pack('<12I', *([0xFFFFFFFF] * 12)),
    paste=struct.pack('<I', 0xFFFFFFF0), text=struct.pack('<I', 24),
    length=struct.pack('<I', 0xFFFFFFFF), title=struct.pack('<I', 0xFFFFFFFF) + b'x' * 60,
    clipboard=struct.pack('<II', 0x7FFFFFF8, 0xFFFFFFFF), arena=arena)
put('coordinates-at-the-ends', params=struct.pack('<12I', 0, 0, 0, 0, 25, 80, 0, 32767, 0, 0, 0, 0),
    copy=struct.pack('<hhhhBBHI', -32768, 20, 32767, 24, 1, 1, 0, 2),
    mouse=struct.pack('<hhIII', -32768, 32767, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
    size=struct.pack('<III', 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF),
    scroll=struct.pack('<ii', -2147483648, 2147483647))
put('copy-over-every-coordinate',
    params=struct.pack('<12I', 0, 0, 0, 0, 25, 80, 0, 32767, 0, 0, 0, 0),
    copy=struct.pack('<hhhhBBHI', -32768, -32768, 32767, 32767, 1, 1, 0, 2))
put('damaged-arena', paste=struct.pack('<I', 16), text=struct.pack('<I', 16),
    arena=b'ARNA' + b'\xff' * 60)
PY
