#!/usr/bin/python3
"""Writes PDF and DjVu documents that make the libraries behind the PDF and
DjVu filters crash, hang or grow without end, for the filter-host tests and
as seeds of the PDF and DjVu fuzz targets (which run them through the host).

    make-hostile-documents.py PDF_DIR DJVU_DIR

PDF_DIR gets:
  usecmap-loop.pdf    a Type0 font whose CMap names itself through /UseCMap
  million-q.pdf       a page of two million "q" operators (compressed)
  nested-forms.pdf    40 nested forms, each drawing the next twice
  hex-chain.pdf       a content stream behind 100,000 ASCIIHex filters
DJVU_DIR gets:
  include-loop.djvu   a bundled document whose two include files include
                      each other
  zone-past-text.djvu a page whose text layer has no text and a zone that
                      covers 11 characters
  climbing-dirm.djvu  an indirect document whose directory names
                      ../../../../../../etc/passwd
The DjVu directories are compressed with DjVuLibre's bzz tool.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def pdf(objects, root=1):
    """A PDF of the objects (object i + 1 is objects[i]) with a classic
    cross-reference table."""
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for i, body in enumerate(objects):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for off in offsets:
        out += b"%010d 00000 n \n" % off
    out += b"trailer\n<< /Size %d /Root %d 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, root, xref)
    return bytes(out)


def stream(data, extra=b""):
    return b"<< /Length %d%s >>\nstream\n" % (len(data), extra) + data + b"\nendstream"


def page_objects(content, resources=b"<< /Font << /F1 4 0 R >> >>", font=None, more=()):
    """Catalog, pages, page, font, content and any more objects (6 up)."""
    return [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources " + resources +
        b" /Contents 5 0 R >>",
        font or b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        content,
        *more,
    ]


def usecmap_loop():
    cmap = (b"/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
            b"/CMapName /Loop def 1 begincodespacerange <00> <FF> endcodespacerange "
            b"endcmap CMapName currentdict /CMap defineresource pop end end")
    font = (b"<< /Type /Font /Subtype /Type0 /BaseFont /Loop /Encoding 6 0 R "
            b"/DescendantFonts [7 0 R] >>")
    return pdf(page_objects(
        stream(b"BT /F1 12 Tf 72 700 Td (looping) Tj ET"), font=font,
        more=[
            stream(cmap, b" /Type /CMap /CMapName /Loop /UseCMap 6 0 R"),
            b"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Loop /CIDSystemInfo "
            b"<< /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R >>",
            b"<< /Type /FontDescriptor /FontName /Loop /Flags 4 /FontBBox [0 0 1000 1000] "
            b"/ItalicAngle 0 /Ascent 1000 /Descent 0 /CapHeight 1000 /StemV 80 >>",
        ]))


def million_q():
    content = zlib.compress(b"q " * 2000000 + b"BT /F1 12 Tf 72 700 Td (deep) Tj ET", 9)
    return pdf(page_objects(stream(content, b" /Filter /FlateDecode")))


def nested_forms(depth=40):
    # Form i (object 6 + i) draws form i + 1 twice; the last draws a word.
    forms = []
    for i in range(depth):
        if i + 1 < depth:
            body = b"/X Do /X Do"
            resources = b" /Resources << /XObject << /X %d 0 R >> >>" % (6 + i + 1)
        else:
            body = b"BT /F1 12 Tf 72 700 Td (leaf) Tj ET"
            resources = b" /Resources << /Font << /F1 4 0 R >> >>"
        forms.append(stream(body, b" /Type /XObject /Subtype /Form /BBox [0 0 612 792]" +
                            resources))
    return pdf(page_objects(stream(b"/X Do"), resources=b"<< /XObject << /X 6 0 R >> >>",
                            more=forms))


def hex_chain(count=100000):
    filters = b"[" + b" /ASCIIHexDecode" * count + b" ]"
    return pdf(page_objects(stream(b"42543e", b" /Filter " + filters)))


def iff_chunk(name, data):
    out = name + struct.pack(">I", len(data)) + data
    return out + (b"\0" if len(data) % 2 else b"")


def form(kind, chunks):
    return iff_chunk(b"FORM", kind + b"".join(chunks))


def info(width=64, height=32):
    # Width, height, minor and major version, dpi (little-endian), gamma,
    # flags.
    return iff_chunk(b"INFO", struct.pack(">HHBB", width, height, 24, 0) +
                     struct.pack("<H", 300) + bytes([22, 0]))


def bzz(data):
    with tempfile.TemporaryDirectory() as work:
        raw, packed = os.path.join(work, "raw"), os.path.join(work, "packed")
        with open(raw, "wb") as f:
            f.write(data)
        subprocess.run(["bzz", "-e", raw, packed], check=True)
        with open(packed, "rb") as f:
            return f.read()


def dirm(bundled, components, offsets=()):
    """components: (size, flags, id) per component."""
    head = bytes([(0x80 if bundled else 0) | 1]) + struct.pack(">H", len(components))
    head += b"".join(struct.pack(">I", o) for o in offsets)
    table = b"".join(struct.pack(">I", size)[1:] for size, _, _ in components)
    table += bytes(flags for _, flags, _ in components)
    table += b"".join(ident + b"\0" for _, _, ident in components)
    return iff_chunk(b"DIRM", head + bzz(table))


def include_loop():
    parts = [
        (b"page.djvu", 1, form(b"DJVU", [info(), iff_chunk(b"INCL", b"a.djvi")])),
        (b"a.djvi", 0, form(b"DJVI", [iff_chunk(b"INCL", b"b.djvi")])),
        (b"b.djvi", 0, form(b"DJVI", [iff_chunk(b"INCL", b"a.djvi")])),
    ]
    components = [(len(body), flags, ident) for ident, flags, body in parts]
    # The directory's size does not depend on the offsets' values.
    directory = dirm(True, components, [0] * len(parts))
    offsets, at = [], 4 + 12 + len(directory)
    for _, _, body in parts:
        offsets.append(at)
        at += len(body)
    directory = dirm(True, components, offsets)
    return b"AT&T" + form(b"DJVM", [directory] + [body for _, _, body in parts])


def zone_past_text():
    zone = bytes([1]) + struct.pack(">HHHHH", 0x8000, 0x8000, 0x8000 + 64, 0x8000 + 32, 0x8000)
    zone += struct.pack(">I", 11)[1:] + struct.pack(">I", 0)[1:]
    text = struct.pack(">I", 0)[1:] + bytes([1]) + zone
    return b"AT&T" + form(b"DJVU", [info(), iff_chunk(b"TXTa", text)])


def climbing_dirm():
    return b"AT&T" + form(b"DJVM", [dirm(False, [(0, 1, b"../../../../../../etc/passwd")])])


def main():
    pdf_dir, djvu_dir = sys.argv[1], sys.argv[2]
    for name, make in [("usecmap-loop.pdf", usecmap_loop), ("million-q.pdf", million_q),
                       ("nested-forms.pdf", nested_forms), ("hex-chain.pdf", hex_chain)]:
        with open(os.path.join(pdf_dir, name), "wb") as f:
            f.write(make())
    for name, make in [("include-loop.djvu", include_loop),
                       ("zone-past-text.djvu", zone_past_text),
                       ("climbing-dirm.djvu", climbing_dirm)]:
        with open(os.path.join(djvu_dir, name), "wb") as f:
            f.write(make())


if __name__ == "__main__":
    main()
