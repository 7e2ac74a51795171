#!/usr/bin/env python3
"""bmp-to-png.py IN.bmp OUT.png: a bottom-up 24-bit BMP to an RGB PNG."""
import struct
import sys
import zlib

data = open(sys.argv[1], "rb").read()
offset = struct.unpack_from("<I", data, 10)[0]
width, height = struct.unpack_from("<ii", data, 18)
bits = struct.unpack_from("<H", data, 28)[0]
if bits != 24 or height <= 0:
    sys.exit("bmp-to-png: only bottom-up 24-bit pictures")
row_bytes = (width * 3 + 3) // 4 * 4
raw = bytearray()
for y in range(height - 1, -1, -1):
    row = data[offset + y * row_bytes: offset + y * row_bytes + width * 3]
    raw.append(0)
    for x in range(width):
        b, g, r = row[3 * x: 3 * x + 3]
        raw += bytes((r, g, b))


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
png += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(png)
