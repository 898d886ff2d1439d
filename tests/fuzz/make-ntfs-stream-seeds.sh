#!/usr/bin/env bash
# Writes the seed corpus of the NTFS data stream fuzz target into the folder
# given: the streams of two small images (512-byte and 4 KiB clusters)
# filled by the NTFS tests' fixture tool, compiled here from its source, with
# plain, fragmented, sparse, compressed and named streams.
#
#   make-ntfs-stream-seeds.sh SEED_TOOL OUTDIR
set -euo pipefail
tool=$(realpath "${1:?usage: make-ntfs-stream-seeds.sh SEED_TOOL OUTDIR}")
out=${2:?usage: make-ntfs-stream-seeds.sh SEED_TOOL OUTDIR}
src=$(dirname "$(realpath "$0")")/../sources/ntfs/NtfsFixtureTool.c
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -o "$work/fixture" "$src" -DHAVE_TIME_H -DHAVE_SYS_STAT_H -DHAVE_SYS_TYPES_H -DHAVE_STDINT_H \
  $(pkg-config --cflags --libs libntfs-3g)
for cluster in 512 4096; do
  img="$work/c$cluster.img"
  truncate -s 16M "$img"
  mkntfs -F -f -Q -q -s 512 -c "$cluster" "$img" >/dev/null 2>&1
  "$work/fixture" "$img" <<'SCRIPT'
file /a.txt 5000 1
stream /a.txt alt 3000 3
sparse /sparse.bin 300000 6 0:4096 200000:10000
sparse /holefirst.bin 100000 13 60000:5000
fragmented /frag.bin 100000 4096 10
compressed /comp.txt 300000 7 mixed
compressed /holes.txt 400000 14 holes
SCRIPT
  specs=()
  while read -r record name; do
    specs+=("$record")
    [[ $name == a.txt ]] && specs+=("$record:alt")
  done < <(ntfsls -a -i "$img" | awk '$2 != "." {print $1, $2}')
  "$tool" "$out" "$img" "${specs[@]}"
done
