#!/usr/bin/env python3
"""Checks `varkel-bench hexdump FILE` against `xxd -c16 -g1 FILE`: the same
rows, once each, in order, with the same addresses and bytes. Both outputs
are read as they come, a row at a time, so a file of any size is checked in
little memory.

    hexdump_check.py VARKEL_BENCH FILE

Prints the row count both gave; exits 1, naming the first difference, when
they differ."""

import itertools
import os
import subprocess
import sys

ROW = 16


def rows(command, parse, size):
    """(address, bytes) of each row the command prints."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    for line in process.stdout:
        address, digits = parse(line)
        count = max(0, min(ROW, size - address))
        yield address, bytes.fromhex(''.join(digits[:count]))
    process.wait()


def ours(line):
    # The address, a blank, then two digits and a blank a byte (the
    # characters follow).
    address, rest = line.split(b" ", 1)
    return int(address, 16), rest[:3 * ROW].decode("latin-1").split()


def theirs(line):
    address, rest = line.split(b": ", 1)
    return int(address, 16), rest.decode("latin-1").split()


def main():
    bench, path = sys.argv[1], sys.argv[2]
    size = os.path.getsize(path)
    a = rows([bench, "hexdump", path], ours, size)
    b = rows(["xxd", "-c%d" % ROW, "-g1", path], theirs, size)
    counted = [0, 0]
    for i, (mine, peer) in enumerate(itertools.zip_longest(a, b)):
        counted[0] += mine is not None
        counted[1] += peer is not None
        if mine != peer:
            describe = lambda r: "%06x %s" % (r[0], r[1].hex()) if r else "nothing"
            print("%s: row %d differs: varkel-bench %s, xxd %s" %
                  (os.path.basename(path), i, describe(mine), describe(peer)))
            return 1
    print("%s: varkel-bench hexdump %d rows, xxd %d rows" % (os.path.basename(path), *counted))
    return 0


if __name__ == "__main__":
    sys.exit(main())
