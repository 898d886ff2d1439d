#!/usr/bin/python3
"""Writes the seeds of the hex editor fuzz target into the folder given:
step sequences that type, paste, delete, undo, redo and find next to the
64 KiB and 1 MiB lines, drawn from fixed numbers so that every run writes
the same files."""

import os
import random
import sys


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for n in range(12):
        draw = random.Random(n * 7919 + 1)
        data = bytearray([draw.randrange(256), draw.randrange(256)])
        for _ in range(40):
            op = draw.choice([0, 1, 2, 3, 4, 5, 5, 6, 7, 7])
            place = [draw.choice([0, 1, 2, 3]), draw.randrange(256), draw.randrange(256),
                     draw.randrange(256)]
            data.append(op)
            data += bytes(place)
            data += bytes(draw.randrange(256) for _ in range(draw.randrange(2, 48)))
        with open(os.path.join(folder, "steps-%02d" % n), "wb") as f:
            f.write(data)
    print("12 hex editor seeds written")


main()
