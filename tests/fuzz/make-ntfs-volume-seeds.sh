#!/usr/bin/env bash
# Writes the seed corpus of the NTFS volume fuzz target into the folder
# given: whole 2 MiB volumes made by mkntfs (512-byte and 4 KiB clusters,
# 512-byte and 4 KiB sectors) and filled by the NTFS tests' fixture tool,
# compiled here from its source, with folders, a folder that needs index
# blocks, named streams, resident, fragmented, sparse and compressed files.
#
#   make-ntfs-volume-seeds.sh OUTDIR
set -euo pipefail
out=${1:?usage: make-ntfs-volume-seeds.sh OUTDIR}
src=$(dirname "$(realpath "$0")")/../sources/ntfs/NtfsFixtureTool.c
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/fixture" "$src" -DHAVE_TIME_H -DHAVE_SYS_STAT_H -DHAVE_SYS_TYPES_H -DHAVE_STDINT_H \
  $(pkg-config --cflags --libs libntfs-3g)
for variant in "512 512" "512 4096" "4096 4096"; do
  set -- $variant
  img="$out/volume-s$1-c$2.img"
  rm -f "$img"
  truncate -s 2M "$img"
  mkntfs -F -f -Q -q -s "$1" -c "$2" "$img" >/dev/null 2>&1
  "$work/fixture" "$img" <<'SCRIPT'
dir /docs
file /docs/a.txt 5000 1
stream /docs/a.txt alt 3000 3
file /docs/small.txt 100 2
dir /docs/sub
file /docs/sub/deep.bin 20000 5
dir /big
many /big 60 10
sparse /sparse.bin 100000 6 0:4096 60000:5000
fragmented /frag.bin 40000 4096 10
compressed /comp.txt 30000 7 mixed
SCRIPT
done
