#!/usr/bin/env python3
"""Turns a text pixel map into a palette PNG that icotool stores as one icon image.

pixmap-to-png.py IN.pixmap OUT.png
    The PNG's palette holds only the colours the pixels use, the transparent
    one first (its tRNS chunk is then a single byte); its bit depth is the
    map's depth, the image's depth in the icon.
pixmap-to-png.py --depths ICON.ico
    For an icon that icotool made of such PNGs stored as they are (-r): each
    directory entry names its image's own depth and colour count, as an
    icon of bitmaps does (icotool writes 32 bits for every PNG), so that
    Windows picks among them by depth as it did.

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


def deflate(data, strategy):
    packer = zlib.compressobj(9, zlib.DEFLATED, 15, 9, strategy)
    return packer.compress(data) + packer.flush()


def write_png(path, width, height, depth, colours, order, rows):
    used = set("".join(rows))
    order = sorted((key for key in order if key in used), key=lambda key: colours[key] is not None)
    index = {key: i for i, key in enumerate(order)}
    palette = b"".join(colours[key] or b"\0\0\0" for key in order)
    # Entries past the tRNS chunk are opaque.
    alpha = bytes(0 if colours[key] is None else 255 for key in order if colours[key] is None)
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
    if alpha:
        png += chunk(b"tRNS", alpha)
    # The smallest of zlib's strategies; each gives the same bytes every time.
    strategies = (zlib.Z_DEFAULT_STRATEGY, zlib.Z_FILTERED, zlib.Z_RLE, zlib.Z_HUFFMAN_ONLY, zlib.Z_FIXED)
    png += chunk(b"IDAT", min((deflate(bytes(raw), strategy) for strategy in strategies), key=len))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as target:
        target.write(png)


def set_icon_depths(path):
    with open(path, "rb") as source:
        icon = bytearray(source.read())
    reserved, kind, count = struct.unpack_from("<HHH", icon, 0)
    if reserved != 0 or kind != 1:
        sys.exit(f"{path}: not an icon")
    for entry in range(count):
        at = 6 + 16 * entry
        offset = struct.unpack_from("<I", icon, at + 12)[0]
        image = icon[offset:offset + 33]
        if image[:8] != b"\x89PNG\r\n\x1a\n" or image[12:16] != b"IHDR" or image[25] != 3:
            sys.exit(f"{path}: image {entry + 1} is no palette PNG")
        depth = image[24]
        struct.pack_into("<BBHH", icon, at + 2, 1 << depth if depth < 8 else 0, 0, 1, depth)
    with open(path, "wb") as target:
        target.write(icon)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--depths":
        set_icon_depths(sys.argv[2])
    elif len(sys.argv) == 3:
        write_png(sys.argv[2], *read_pixmap(sys.argv[1]))
    else:
        sys.exit("usage: pixmap-to-png.py IN.pixmap OUT.png | --depths ICON.ico")
