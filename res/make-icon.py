#!/usr/bin/env python3
"""Draws the installer's icon group: ten images, 256, 48, 32, 24 and 16 pixels
square at 8 bits per pixel (palette, 1-bit transparency mask) and 128, 48,
32, 24 and 16 at 32 bits per pixel (per-pixel alpha). Each image is stored
PNG-compressed, as icon files allow since Windows Vista: as plain bitmaps the
ten would take 169 KB of the installer, as PNGs a few KB. The 8-bit images
are palette PNGs whose transparency is one palette entry.
ImageMagick draws the picture; this script only packs the ICO file.
    res/make-icon.py [output.ico]   (default: TovelinSetup.ico beside it)
"""
import os
import struct
import subprocess
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "TovelinSetup.ico")
ENTRIES = [(256, 8), (48, 8), (32, 8), (24, 8), (16, 8),
           (128, 32), (48, 32), (32, 32), (24, 32), (16, 32)]


def render(size, colors=None):
    """RGBA rows, top to bottom: a blue disc with a white ring and a white T."""
    cmd = ["convert", "-size", "256x256", "xc:none",
           "-fill", "rgb(91,111,210)", "-draw", "circle 128,128 128,4",
           "-fill", "none", "-stroke", "white", "-strokewidth", "14",
           "-draw", "circle 128,128 128,34",
           "-stroke", "none", "-fill", "white",
           "-draw", "rectangle 82,78 174,98", "-draw", "rectangle 118,78 138,182",
           "-filter", "Box", "-resize", "%dx%d" % (size, size)]
    if colors:
        cmd += ["-channel", "A", "-threshold", "50%", "+channel", "-colors", str(colors)]
    cmd += ["-depth", "8", "rgba:-"]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    assert len(raw) == size * size * 4
    return [raw[y * size * 4:(y + 1) * size * 4] for y in range(size)]


def png(size, color_type, rows, palette=None, trns=None):
    """A PNG of `rows`, best compression."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    ihdr = struct.pack(">IIBBBBB", size, size, 8, color_type, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(r) for r in rows)  # no filter: smallest here
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    if palette is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in palette))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def image(size, bpp):
    if bpp == 32:
        return png(size, 6, render(size))
    # 8 bits: palette entry 0 is the transparent one (alpha below half).
    rows = render(size, colors=255)
    palette, index = [(0, 0, 0)], {}
    lines = []
    for r in rows:
        line = bytearray(size)
        for x in range(size):
            if r[x * 4 + 3] < 128:
                continue
            c = tuple(r[x * 4:x * 4 + 3])
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
            line[x] = index[c]
        lines.append(line)
    assert len(palette) <= 256, len(palette)
    return png(size, 3, lines, palette, trns=b"\0")


images = [image(size, bpp) for size, bpp in ENTRIES]
data = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
for (size, bpp), img in zip(ENTRIES, images):
    dim = 0 if size >= 256 else size
    colors = 0  # 256 colours are written as 0, as are true-colour images
    data += struct.pack("<BBBBHHII", dim, dim, colors, 0, 1, bpp, len(img), offset)
    offset += len(img)
data += b"".join(images)
with open(OUT, "wb") as f:
    f.write(data)
