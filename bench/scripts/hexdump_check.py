#!/usr/bin/env python3
"""Checks `varkel-bench hexdump FILE` against `xxd -c16 -g1 FILE`: the same
rows, once each, in order, with the same addresses and bytes.

    hexdump_check.py VARKEL_BENCH FILE

Prints the row count both gave; exits 1, naming the first difference, when
they differ."""

import os
import subprocess
import sys

ROW = 16


def ours(bench, path, size):
    """(address, bytes) of each row varkel-bench prints: the address, a
    blank, then two digits and a blank a byte (the characters follow)."""
    out = subprocess.run([bench, "hexdump", path], check=True, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL).stdout.decode("utf-8", "surrogateescape")
    rows = []
    for line in out.splitlines():
        address_text, rest = line.split(" ", 1)
        address = int(address_text, 16)
        count = max(0, min(ROW, size - address))
        digits = rest[:3 * count].split()
        rows.append((address, bytes(int(d, 16) for d in digits)))
    return rows


def xxd(path, size):
    out = subprocess.run(["xxd", "-c%d" % ROW, "-g1", path], check=True,
                         stdout=subprocess.PIPE).stdout.decode("latin-1")
    rows = []
    for line in out.splitlines():
        address_text, rest = line.split(": ", 1)
        address = int(address_text, 16)
        count = max(0, min(ROW, size - address))
        rows.append((address, bytes(int(d, 16) for d in rest.split()[:count])))
    return rows


def main():
    bench, path = sys.argv[1], sys.argv[2]
    size = os.path.getsize(path)
    a, b = ours(bench, path, size), xxd(path, size)
    print("%s: varkel-bench hexdump %d rows, xxd %d rows" % (os.path.basename(path), len(a), len(b)))
    for i, (mine, theirs) in enumerate(zip(a, b)):
        if mine != theirs:
            print("row %d differs: varkel %06x %s, xxd %06x %s" %
                  (i, mine[0], mine[1].hex(), theirs[0], theirs[1].hex()))
            return 1
    if len(a) != len(b):
        print("row counts differ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
