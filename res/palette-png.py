#!/usr/bin/env python3
# Rewrites RGBA PNGs of at most 256 distinct RGBA values as palette PNGs
# whose palette carries each entry's alpha (tRNS): the same pixels, about a
# third smaller for the skin's art. A file with more values is left as it is.
# Needs ImageMagick (to read the pixels) and Python 3 alone.
#   res/palette-png.py FILE...
import struct
import subprocess
import sys
import zlib


def pixels(path):
    w, h = map(int, subprocess.check_output(['identify', '-format', '%w %h', path]).split())
    data = subprocess.check_output(['convert', path, '-depth', '8', 'RGBA:-'])
    return w, h, [data[i:i + 4] for i in range(0, len(data), 4)]


def chunk(kind, data):
    return (struct.pack('>I', len(data)) + kind + data +
            struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def filtered(rows, w, kind):
    out, prev = bytearray(), bytes(w)
    for r in rows:
        left = lambda i: r[i - 1] if i else 0
        if kind == 0:
            line = r
        elif kind == 1:
            line = bytes((r[i] - left(i)) & 255 for i in range(w))
        elif kind == 2:
            line = bytes((r[i] - prev[i]) & 255 for i in range(w))
        else:
            line = bytes((r[i] - paeth(left(i), prev[i], prev[i - 1] if i else 0)) & 255
                         for i in range(w))
        out += bytes([kind]) + line
        prev = r
    return bytes(out)


def convert(path):
    w, h, px = pixels(path)
    # Translucent entries first, so that tRNS stops at the last of them.
    colours = sorted(set(px), key=lambda c: (c[3] == 255, c))
    if len(colours) > 256:
        return False
    index = {c: i for i, c in enumerate(colours)}
    rows = [bytes(index[px[y * w + x]] for x in range(w)) for y in range(h)]
    # One filter for every row, whichever compresses best (none, sub, up, Paeth).
    data = min((zlib.compress(filtered(rows, w, k), 9) for k in (0, 1, 2, 4)), key=len)
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 3, 0, 0, 0)) +
           chunk(b'PLTE', b''.join(c[:3] for c in colours)) +
           chunk(b'tRNS', bytes(c[3] for c in colours if c[3] != 255)) +
           chunk(b'IDAT', data) + chunk(b'IEND', b''))
    with open(path, 'wb') as f:
        f.write(png)
    return True


for name in sys.argv[1:]:
    if not convert(name):
        print(f'{name}: more than 256 colours, kept as RGBA', file=sys.stderr)
