"""Small pictures the scenarios write, and the colours they look for."""

import base64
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


# A progressive JPEG of 64 x 64 pixels (cjpeg -progressive), 1,254 bytes.
PROGRESSIVE_JPEG = base64.b64decode(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAgGBgcGBQgHBwcJCQgKDBQNDAsLDBkSEw8UHRofHh0aHBwgJC4nICIsIxwcKDcp"
    "LDAxNDQ0Hyc5PTgyPC4zNDL/2wBDAQkJCQwLDBgNDRgyIRwhMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIyMjIy"
    "MjIyMjIyMjIyMjIyMjL/wgARCABAAEADASIAAhEBAxEB/8QAGQABAQEBAQEAAAAAAAAAAAAABQYEBwID/8QAFAEBAAAAAAAA"
    "AAAAAAAAAAAAAP/aAAwDAQACEAMQAAABkHD3BBw9YjQ86gg4e4Q7h7ggLTcvPm4e4IOH5wtw9wL5+tlEHD3BCBuOWnSNXqTJ"
    "dw9wQcPWI0POof/EABsQAAMBAQEBAQAAAAAAAAAAAAACAwQFARIU/9oACAEBAAEFApKSUkpJTu6fu0lJKSUkpJSSn15GPtH0"
    "XkpJSSklJKSU7t/jPJSSklJKSUkpJTXf3XukpJSSnWv5n50lJKda/mfnSUkpJSSnXv8Ao6ElJKde/wCjoSUkpJTTo8xY5KSU"
    "06PMWOSklJKSU7un7tJSSnd0/dpKSUkp9eRj7R9F5Kf/xAAUEQEAAAAAAAAAAAAAAAAAAABA/9oACAEDAQE/AQf/xAAUEQEA"
    "AAAAAAAAAAAAAAAAAABA/9oACAECAQE/AQf/xAAsEAABAgIFDAMAAAAAAAAAAAACAREDIAQQInHwABIhMTJBQlFhgbHBIzCh"
    "/9oACAEBAAY/ApAoo6gtFfjzOcUnYBUlbIop7RK88OjC3yaSuTH59ESK7i7BdIQorHFsp7rIUVji2U9yqIvmwrHffjpWoi+b"
    "Csd9+OkhxtD8Kc1rONofhTmsoUUdQWivx5rCijqC0V+PMhxSdgFSVsiintEr1f/EACEQAAMAAgIBBQEAAAAAAAAAAAABMREh"
    "QWFxUYGxwfDR/9oACAEBAAE/IYECBAyi+drSnCf4iBAgQIEDCBlBWEsjh85zrpdECBAgQID3DJrrPBrt8iBAgQIECB51cYxm"
    "nPXy2QIECY1ep9Ma90QIExq9T6Y17ogQIEBbFh8nj1Mcb0IEBbFh8nj1Mcb0IECA+GlYdyz++EyBAfDSsO5Z/fCZAgQIGUXz"
    "taU4T/EQIGUXztaU4T/EQIEDCBlBWEsjh85zrpdED//aAAwDAQACAAMAAAAQ8888888888888888/8QAFBEBAAAAAAAAAAAA"
    "AAAAAAAAQP/aAAgBAwEBPxAH/8QAFBEBAAAAAAAAAAAAAAAAAAAAQP/aAAgBAgEBPxAH/8QAGxABAAMBAQEBAAAAAAAAAAAA"
    "AQARUSExQWH/2gAIAQEAAT8QzTNM0zT4DHP36LSsUeHsZpmmaZpmmaJYmAKUgtC6NJc+utUt5YqAoC+AEzTNM0zTNM04gXBg"
    "whpYdSx7O21mmaZpmmaZpmnQgbAA1V6WOjnRRczTNM08CBglftH9Ug0+V2ZpmngQMEr9o/qkGnyuzNM0zTNFaqobhVJBb19u"
    "jaVWaZorVVDcKpILevt0bSqzTNM0uPc8/AasUvoG7B5M0zS49zz8BqxS+gbsHkzTNM0zT4DHP36LSsUeHsZpmnwGOfv0WlYo"
    "8PYzTNM0SxMAUpBaF0aS59dapbyxUBQF8AJmn//Z")


def write_hostile_jpeg(path, width=65500, height=65500):
    """The progressive JPEG above with its frame header saying it is
    WIDTH x HEIGHT: a decoder that believes it keeps coefficients for the
    whole of that (gigabytes for 65,500 a side)."""
    data = bytearray(PROGRESSIVE_JPEG)
    at = 2
    while at + 9 < len(data):
        marker, length = data[at + 1], struct.unpack(">H", data[at + 2:at + 4])[0]
        if marker == 0xC2:
            data[at + 5:at + 9] = struct.pack(">HH", height, width)
            break
        at += 2 + length
    with open(path, "wb") as f:
        f.write(bytes(data))


def write_hostile_png(path):
    """A 16 x 16 PNG whose text chunk says it is 1.8 GB long (a decoder
    allocates a chunk's length before it reads it)."""
    def chunk(kind, data, length=None):
        return (struct.pack(">I", len(data) if length is None else length) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data)))

    header = struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)
    rows = b"".join(b"\0" + bytes(48) for _ in range(16))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
                + chunk(b"tEXt", b"Comment\0hello", 0x70000000)
                + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def red(c):
    return c[0] > 200 and c[1] < 60 and c[2] < 60


def green(c):
    return c[1] > 200 and c[0] < 60 and c[2] < 60


def blue(c):
    return c[2] > 200 and c[0] < 60 and c[1] < 60
