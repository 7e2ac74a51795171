#!/usr/bin/env python3
"""Turns a text pixel map into a palette PNG that icotool takes as one icon image.

A pixel map reads:
    size W H
    depth 4|8              (16 or 256 colours: the image's bit depth in the icon)
    colour C RRGGBB        (one character per colour; "transparent" for none)
    pixels
    H rows of W characters
Lines starting with "#" are comments.
"""
import struct
import sys
import zlib


def read_pixmap(path):
    width = height = depth = None
    colours = {}
    order = []
    rows = []
    in_pixels = False
    with open(path, encoding="ascii") as source:
        for number, line in enumerate(source, 1):
            line = line.rstrip("\n")
            if in_pixels:
                if line:
                    rows.append(line)
                continue
            if not line.strip() or line.startswith("#"):
                continue
            words = line.split()
            if words[0] == "size":
                width, height = int(words[1]), int(words[2])
            elif words[0] == "depth":
                depth = int(words[1])
            elif words[0] == "colour":
                key, value = line.split(None, 2)[1:]
                if len(key) != 1 or key in colours:
                    sys.exit(f"{path}:{number}: bad or repeated colour key {key!r}")
                colours[key] = None if value == "transparent" else bytes.fromhex(value)
                order.append(key)
            elif words[0] == "pixels":
                in_pixels = True
            else:
                sys.exit(f"{path}:{number}: unknown line {line!r}")
    if depth not in (4, 8) or len(order) > (1 << depth):
        sys.exit(f"{path}: depth must be 4 or 8 and hold every colour")
    if len(rows) != height or any(len(row) != width for row in rows):
        sys.exit(f"{path}: pixels must be {height} rows of {width} characters")
    for row in rows:
        for key in row:
            if key not in colours:
                sys.exit(f"{path}: pixel {key!r} has no colour")
    return width, height, depth, colours, order, rows


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_png(path, width, height, depth, colours, order, rows):
    index = {key: i for i, key in enumerate(order)}
    entries = 1 << depth
    palette = b"".join(colours[key] or b"\0\0\0" for key in order)
    palette += b"\0\0\0" * (entries - len(order))
    alpha = bytes(0 if colours[key] is None else 255 for key in order)
    raw = bytearray()
    for row in rows:
        raw.append(0)
        values = [index[key] for key in row]
        if depth == 4:
            values += [0] * (len(values) % 2)
            raw.extend((values[i] << 4) | values[i + 1] for i in range(0, len(values), 2))
        else:
            raw.extend(values)
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0))
    png += chunk(b"PLTE", palette)
    if 0 in alpha:
        png += chunk(b"tRNS", alpha)
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as target:
        target.write(png)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: pixmap-to-png.py IN.pixmap OUT.png")
    write_png(sys.argv[2], *read_pixmap(sys.argv[1]))
