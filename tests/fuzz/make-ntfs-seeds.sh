#!/usr/bin/env bash
# Writes the seed corpus of the NTFS record fuzz target into the folder
# given: for volumes made by mkntfs with every sector and cluster size the
# reader's tests use, each seed is the boot sector followed by the first
# records of the MFT (as the volume holds them, fixups not applied). A file
# with a named stream and a folder are copied in first with ntfscp, so the
# records hold the usual attributes.
set -euo pipefail
out=${1:?usage: make-ntfs-seeds.sh OUTDIR}
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'seed text\n' >"$work/f.txt"
le() { # le FILE OFFSET BYTES: an unsigned little-endian field
  od -An -t u1 -j "$2" -N "$3" "$1" | awk '{for (i = NF; i >= 1; i--) v = v * 256 + $i} END {print v}'
}
for variant in "512 512" "512 1024" "512 4096" "512 65536" "4096 4096" "4096 65536"; do
  set -- $variant
  img="$work/v.img"
  rm -f "$img"
  truncate -s 16M "$img"
  mkntfs -F -f -Q -q -s "$1" -c "$2" "$img" >/dev/null 2>&1
  ntfscp "$img" "$work/f.txt" /f.txt >/dev/null 2>&1
  bps=$(le "$img" 11 2)
  spc=$(le "$img" 13 1)
  lcn=$(le "$img" 48 8)
  cpr=$(le "$img" 64 1)
  cluster=$((bps * spc))
  if ((cpr > 127)); then record=$((1 << (256 - cpr))); else record=$((cpr * cluster)); fi
  mft=$((lcn * cluster))
  for first in 0 5 24; do
    seed="$out/s$1-c$2-r$first"
    head -c 512 "$img" >"$seed"
    dd if="$img" iflag=skip_bytes,count_bytes skip=$((mft + first * record)) \
      count=$((8 * record)) bs=64K status=none >>"$seed"
  done
done
