#!/bin/bash
# Draws the progress windows' animations with ImageMagick: 338 a sheet
# flying from one folder to another (copy), 339 a sheet leaving its folder
# while the folder fades (move), 340 a sheet falling into a bin (delete).
# Run from this folder; the GIFs are committed, so builds do not need
# ImageMagick.
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

draw() {  # name, then one set of draw commands per frame
  local name=$1 i=0 files=()
  shift
  for commands in "$@"; do
    local args
    IFS=';' read -r -a args <<<"$commands"
    convert -size 64x40 xc:'#f0f0f0' -stroke '#606060' "${args[@]}" "$work/$name-$i.png"
    files+=("$work/$name-$i.png")
    i=$((i + 1))
  done
  convert -delay 8 -dispose Background "${files[@]}" -loop 0 "$name.gif"
}

folders="-fill;#e0b040;-draw;rectangle 2,20,16,34;-draw;rectangle 48,20,62,34"
copy=() move=() del=()
for x in 6 12 18 24 30 36 42; do
  y=$(( x < 24 ? 18 - x / 3 : 6 + (x - 24) / 3 ))
  copy+=("$folders;-fill;white;-draw;rectangle ${x},${y},$((x + 10)),$((y + 12))")
  move+=("-fill;#e0b040;-draw;rectangle 48,20,62,34;-fill;#f0d890;-draw;rectangle 2,20,16,34;-fill;white;-draw;rectangle ${x},${y},$((x + 10)),$((y + 12))")
done
for y in 2 6 10 14 18 22; do
  del+=("-fill;#a0a0a0;-draw;rectangle 24,22,40,38;-fill;white;-draw;rectangle 27,${y},37,$((y + 12))")
done
draw 338 "${copy[@]}"
draw 339 "${move[@]}"
draw 340 "${del[@]}"
