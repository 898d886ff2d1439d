"""Small pictures the scenarios write, and the colours they look for."""

import struct
import zlib


def write_png(path, width, height, left, right=None):
    """A picture whose left half is `left` and right half `right`."""
    right = right or left
    rows = b""
    for _ in range(height):
        row = bytes(left) * (width // 2) + bytes(right) * (width - width // 2)
        rows += b"\0" + row

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
                + chunk(b"IEND", b""))


def red(c):
    return c[0] > 200 and c[1] < 60 and c[2] < 60


def green(c):
    return c[1] > 200 and c[0] < 60 and c[2] < 60


def blue(c):
    return c[2] > 200 and c[0] < 60 and c[1] < 60
