#!/usr/bin/env python3
"""Draws the installer's icon group: the sizes the shell shows, 16, 24, 32
and 48 pixels square (title bar, taskbar, lists, Alt+Tab and the desktop at
100 to 200 % scale take these or reduce the next larger one) and 128 for the
large views, all at 32 bits per pixel (per-pixel alpha). Each image is
stored PNG-compressed, as icon files allow since Windows Vista (as plain
bitmaps they would take over 80 KB), compressed with zopfli (Debian:
zopfli). Images for 256-colour displays are not carried: no current system
shows them.
ImageMagick draws the picture; this script only packs the ICO file.
    res/make-icon.py [output.ico]   (default: TovelinSetup.ico beside it)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "TovelinSetup.ico")
ENTRIES = [(128, 32), (48, 32), (32, 32), (24, 32), (16, 32)]


def render(size):
    """RGBA rows, top to bottom: a blue disc with a white ring and a white T."""
    cmd = ["convert", "-size", "256x256", "xc:none",
           "-fill", "rgb(91,111,210)", "-draw", "circle 128,128 128,4",
           "-fill", "none", "-stroke", "white", "-strokewidth", "14",
           "-draw", "circle 128,128 128,34",
           "-stroke", "none", "-fill", "white",
           "-draw", "rectangle 82,78 174,98", "-draw", "rectangle 118,78 138,182",
           "-filter", "Box", "-resize", "%dx%d" % (size, size)]
    cmd += ["-depth", "8", "rgba:-"]
    raw = subprocess.run(cmd, check=True, stdout=subprocess.PIPE).stdout
    assert len(raw) == size * size * 4
    return [raw[y * size * 4:(y + 1) * size * 4] for y in range(size)]


def zopfli(raw):
    """`raw` as a zlib stream, as small as zopfli makes it."""
    with tempfile.NamedTemporaryFile() as f:  # zopfli reads files only
        f.write(raw)
        f.flush()
        return subprocess.run(["zopfli", "--zlib", "--i50", "-c", f.name], check=True,
                              stdout=subprocess.PIPE).stdout


def png(size, rows):
    """An RGBA PNG of `rows`, best compression."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xffffffff))
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    raw = b"".join(b"\0" + bytes(r) for r in rows)  # no filter: smallest here
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
    return out + chunk(b"IDAT", zopfli(raw)) + chunk(b"IEND", b"")


images = [png(size, render(size)) for size, _ in ENTRIES]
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
