#!/usr/bin/env bash
# Writes the seeds of console_output_fuzz and text_arena_fuzz into DIR/output
# and DIR/arena: terminal output of the kinds programs write (lines that
# scroll, colours, cursor moves and margins, wide characters, titles, the
# other screen) and arenas as a program leaves them (empty, one text, a
# damaged header).
#
#   make-console-seeds.sh DIR
set -euo pipefail
DIR=$1
mkdir -p "$DIR/output" "$DIR/arena"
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
