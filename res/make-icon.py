#!/usr/bin/env python3
"""Draws the installer's icon group: ten images, 256, 48, 32, 24 and 16 pixels
square at 8 bits per pixel (palette, 1-bit transparency mask) and 128, 48,
32, 24 and 16 at 32 bits per pixel (per-pixel alpha), all as BMP entries.
ImageMagick draws the picture; this script only packs the ICO file.
    res/make-icon.py [output.ico]   (default: TovelinSetup.ico beside it)
"""
import os
import struct
import subprocess
import sys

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
           "-filter", "Lanczos", "-resize", "%dx%d" % (size, size)]
    if colors:
        cmd += ["-channel", "A", "-threshold", "50%", "+channel", "-colors", str(colors)]
    cmd += ["-depth", "8", "rgba:-"]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    assert len(raw) == size * size * 4
    return [raw[y * size * 4:(y + 1) * size * 4] for y in range(size)]


def mask_rows(rows, size):
    """1-bit AND mask, bottom-up, rows padded to 4 bytes: 1 = transparent."""
    stride = ((size + 31) // 32) * 4
    out = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x in range(size):
            if row[x * 4 + 3] < 128:
                bits[x // 8] |= 0x80 >> (x % 8)
        out += bytes(bits)
    return out


def dib(size, bpp):
    header = lambda ncolors, image_size: struct.pack(
        "<IiiHHIIiiII", 40, size, size * 2, 1, bpp, 0, image_size, 0, 0, ncolors, 0)
    if bpp == 32:
        rows = render(size)
        xor = b"".join(bytes(p for i in range(size)
                             for p in (r[i * 4 + 2], r[i * 4 + 1], r[i * 4], r[i * 4 + 3]))
                       for r in reversed(rows))
        m = mask_rows(rows, size)
        return header(0, len(xor) + len(m)) + xor + m
    rows = render(size, colors=255)
    palette, index = [], {}
    for r in rows:
        for x in range(size):
            a = r[x * 4 + 3]
            c = (0, 0, 0) if a < 128 else tuple(r[x * 4:x * 4 + 3])
            if c not in index:
                index[c] = len(palette)
                palette.append(c)
    assert len(palette) <= 256, len(palette)
    palette += [(0, 0, 0)] * (256 - len(palette))
    stride = (size + 3) & ~3
    xor = b""
    for r in reversed(rows):
        line = bytearray(stride)
        for x in range(size):
            a = r[x * 4 + 3]
            line[x] = index[(0, 0, 0) if a < 128 else tuple(r[x * 4:x * 4 + 3])]
        xor += bytes(line)
    m = mask_rows(rows, size)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    return header(256, len(xor) + len(m)) + pal + xor + m


images = [dib(size, bpp) for size, bpp in ENTRIES]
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
