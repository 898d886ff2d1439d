#!/usr/bin/python3
"""Writes the PDF test documents with ReportLab and the DejaVu fonts.

    make_pdfs.py OUT_DIR [PAGES_FOR_LONG]

text.pdf: three pages of Latin, Cyrillic, an em dash and an "fi" ligature;
long.pdf: PAGES_FOR_LONG (default 100) pages, page N saying "page N" and a
word of its own ("marker" followed by N in letters).
"""
import os
import sys

from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def letters(n):
    return "".join("abcdefghij"[int(d)] for d in str(n))


def main():
    out = sys.argv[1]
    long_pages = int(sys.argv[2]) if len(sys.argv) > 2 else 100
    pdfmetrics.registerFont(TTFont("DejaVu", FONT))

    c = canvas.Canvas(os.path.join(out, "text.pdf"), invariant=1)
    pages = [
        ["Hello PDF world quokkaberry", "Привет, мир! Ёлка и ёж"],
        ["dash \u2014 here", "the \ufb01le of \ufb01sh"],
        ["Съешь же ещё этих мягких французских булок", "last page"],
    ]
    for lines in pages:
        c.setFont("DejaVu", 14)
        y = 760
        for line in lines:
            c.drawString(72, y, line)
            y -= 24
        c.showPage()
    c.save()

    c = canvas.Canvas(os.path.join(out, "long.pdf"), invariant=1)
    for n in range(1, long_pages + 1):
        c.setFont("DejaVu", 12)
        c.drawString(72, 760, "page %d marker%s" % (n, letters(n)))
        y = 730
        for i in range(20):
            c.drawString(72, y, "line %d of page %d with some words to read" % (i, n))
            y -= 16
        c.showPage()
    c.save()


if __name__ == "__main__":
    main()
