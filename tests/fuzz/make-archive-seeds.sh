#!/usr/bin/env bash
# Writes the seed corpus of the archive fuzz target into DIR: small archives
# of every kind the tests make (zip, 7z, tar, tar.gz, bz2, xz, encrypted,
# encrypted names, a split set's first volume, names 7z would not write, a
# link entry that leads out),
# each behind the byte that picks its extension in the target.
#
#   tests/fuzz/make-archive-seeds.sh DIR
set -euo pipefail
OUT=$(realpath "$1")
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK"
mkdir -p src/sub
printf 'alpha text\n' > src/a.txt
printf 'bravo bravo bravo\n' > src/sub/b.txt
head -c 3000 /dev/urandom > src/sub/noise.bin

z() { 7z a -bso0 -bsp0 -y "$@" > /dev/null; }
(cd src && z -tzip ../a.zip . && z -t7z ../a.7z . && z -ttar ../a.tar . \
  && z -t7z -pSECRET ../enc.7z . && z -t7z -pSECRET -mhe=on ../names.7z . \
  && z -tzip -pSECRET ../enc.zip . && z -t7z -v2k ../vol.7z .)
z -tgzip a.tar.gz a.tar
z -tbzip2 a.tar.bz2 a.tar
z -txz a.tar.xz a.tar
/usr/bin/python3 - <<'PY'
import zipfile, tarfile, io
names = ['../up.txt', '/abs.txt', 'n' * 300 + '.txt', 'd\\back\\slash.txt']
with zipfile.ZipFile('names.zip', 'w') as z:
    for n in names:
        z.writestr(n, 'x')
with tarfile.open('names.tar', 'w') as t:
    for n in names:
        info = tarfile.TarInfo(n)
        info.size = 1
        t.addfile(info, io.BytesIO(b'x'))
# A link entry that would lead the next entry out of the extraction folder.
with tarfile.open('link.tar', 'w') as t:
    link = tarfile.TarInfo('l')
    link.type = tarfile.SYMTYPE
    link.linkname = '../..'
    t.addfile(link)
    info = tarfile.TarInfo('l/x.txt')
    info.size = 1
    t.addfile(info, io.BytesIO(b'x'))
PY

# The index of each extension in the target's table.
seed() { # extension-index file
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$OUT/$(basename "$2").seed"
}
seed 0 a.zip; seed 0 enc.zip; seed 0 names.zip
seed 1 a.7z; seed 1 enc.7z; seed 1 names.7z
seed 2 a.tar; seed 2 names.tar; seed 2 link.tar
seed 3 a.tar.gz
seed 5 a.tar.bz2
seed 6 a.tar.xz
seed 10 vol.7z.001
