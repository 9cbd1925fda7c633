#!/usr/bin/env python3
"""Generates platform/font_data.cpp: the code page 437 glyphs of the text screen
(8x14) and the play screen (8x8), taken from Debian's public-domain console fonts
in the package console-setup-linux.

Usage: python3 tools/gen_font.py [--out platform/font_data.cpp]

Each code page 437 byte is turned into its Unicode code point, which is looked up
in the font's Unicode table. A code point the font lacks gives a blank glyph and is
reported on standard error. Standard library only.
"""

import argparse
import gzip
import os
import sys
import unicodedata

FONT_DIR = "/usr/share/consolefonts"
PACKAGE = "console-setup-linux"

# (array name, font file, rows a glyph) for each screen's glyph set.
FONTS = [
    ("kGlyphs8x14", "Uni2-VGA14.psf.gz", 14),
    ("kGlyphs8x8", "Uni2-VGA8.psf.gz", 8),
]

# Code page 437 bytes 0x01..0x1F drawn as pictures rather than control codes.
LOW_GRAPHICS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"

PSF1_MAGIC = b"\x36\x04"
PSF1_MODE512 = 0x01
PSF1_MODEHASTAB = 0x02
PSF1_MODESEQ = 0x04
PSF1_SEPARATOR = 0xFFFF
PSF1_STARTSEQ = 0xFFFE

PSF2_MAGIC = b"\x72\xb5\x4a\x86"
PSF2_HAS_UNICODE_TABLE = 0x01
PSF2_SEPARATOR = 0xFF
PSF2_STARTSEQ = 0xFE


def cp437_code_point(byte):
    """The Unicode code point code page 437 shows for one byte (0 for the blank 0x00)."""
    if byte == 0x00:
        return 0
    if byte < 0x20:
        return ord(LOW_GRAPHICS[byte - 1])
    if byte == 0x7F:
        return 0x2302  # house
    if byte < 0x7F:
        return byte
    return ord(bytes([byte]).decode("cp437"))


class Font:
    """A parsed console font: its glyph bitmaps and which glyph draws each code point."""

    def __init__(self, height, glyphs, table):
        self.height = height
        self.glyphs = glyphs  # one bytes object of `height` rows per glyph
        self.table = table    # code point -> glyph index (first glyph listing it)


def read_psf1(data):
    mode, height = data[2], data[3]
    count = 512 if mode & PSF1_MODE512 else 256
    start = 4
    glyphs = [data[start + i * height:start + (i + 1) * height] for i in range(count)]
    if len(glyphs[-1]) != height:
        raise ValueError("PSF1 font is shorter than its glyphs")
    table = {}
    if mode & (PSF1_MODEHASTAB | PSF1_MODESEQ):
        pos = start + count * height
        for index in range(count):
            in_sequence = False
            while True:
                if pos + 2 > len(data):
                    raise ValueError("PSF1 Unicode table ends early")
                value = int.from_bytes(data[pos:pos + 2], "little")
                pos += 2
                if value == PSF1_SEPARATOR:
                    break
                if value == PSF1_STARTSEQ:
                    in_sequence = True  # combining sequences follow: not single characters
                elif not in_sequence:
                    table.setdefault(value, index)
    return Font(height, glyphs, table)


def read_psf2(data):
    fields = [int.from_bytes(data[4 + i * 4:8 + i * 4], "little") for i in range(7)]
    _version, header_size, flags, count, char_size, height, width = fields
    if width != 8 or char_size != height:
        raise ValueError("PSF2 font is %dx%d; only 8-pixel-wide glyphs fit" % (width, height))
    glyphs = [data[header_size + i * char_size:header_size + (i + 1) * char_size]
              for i in range(count)]
    if len(glyphs[-1]) != char_size:
        raise ValueError("PSF2 font is shorter than its glyphs")
    table = {}
    if flags & PSF2_HAS_UNICODE_TABLE:
        pos = header_size + count * char_size
        for index in range(count):
            end = data.index(bytes([PSF2_SEPARATOR]), pos)
            entry = data[pos:end]
            pos = end + 1
            singles = entry.split(bytes([PSF2_STARTSEQ]))[0]
            for ch in singles.decode("utf-8"):
                table.setdefault(ord(ch), index)
    return Font(height, glyphs, table)


def read_font(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    if data[:2] == PSF1_MAGIC:
        return read_psf1(data)
    if data[:4] == PSF2_MAGIC:
        return read_psf2(data)
    raise ValueError("%s is not a PSF font" % path)


def code_name(byte, code_point):
    """The trailing comment naming one code: its byte and the character's name."""
    if code_point == 0:
        name = "blank"
    else:
        name = unicodedata.name(chr(code_point), "U+%04X" % code_point).lower()
    return "0x%02X %s" % (byte, name)


def glyph_table(font, name, rows, missing):
    """The C++ definition of one glyph array, one glyph a line."""
    lines = [
        "// 256 glyphs of %d rows, one byte a row, bit 7 the leftmost pixel." % rows,
        "const unsigned char %s[256 * %d] = {" % (name, rows),
    ]
    for byte in range(256):
        code_point = cp437_code_point(byte)
        if code_point == 0:
            bitmap = bytes(rows)
        elif code_point in font.table:
            bitmap = font.glyphs[font.table[code_point]]
        else:
            bitmap = bytes(rows)
            missing.append((byte, code_point))
        cells = ", ".join("0x%02X" % b for b in bitmap)
        lines.append("    %s,  // %s" % (cells, code_name(byte, code_point)))
    lines.append("};")
    return lines


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--out", default=os.path.join(root, "platform", "font_data.cpp"),
                        help="where to write the C++ glyph tables")
    args = parser.parse_args()

    files = ", ".join(os.path.join(FONT_DIR, f) for _, f, _ in FONTS)
    out = [
        "// Code page 437 glyphs of the text screen (8x14) and the play screen (8x8).",
        "// GENERATED by tools/gen_font.py -- do not edit by hand; run the script again.",
        "// Source: %s" % files,
        "// from the Debian package %s (public domain)." % PACKAGE,
        "",
        '#include "font.h"',
        "",
        "namespace wumple {",
    ]
    for name, file_name, rows in FONTS:
        font = read_font(os.path.join(FONT_DIR, file_name))
        if font.height != rows:
            sys.exit("%s has %d-row glyphs, not %d" % (file_name, font.height, rows))
        missing = []
        out.append("")
        out.extend(glyph_table(font, name, rows, missing))
        for byte, code_point in missing:
            print("%s: no glyph for 0x%02X (U+%04X %s); left blank"
                  % (file_name, byte, code_point, unicodedata.name(chr(code_point), "?")),
                  file=sys.stderr)
    out.append("")
    out.append("}  // namespace wumple")
    with open(args.out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(out) + "\n")
    print("wrote %s" % args.out)


if __name__ == "__main__":
    main()
