#!/usr/bin/env python3
"""icon-group.py GROUP.bin: one line an entry of a raw icon group resource,
"WIDTHxHEIGHTxBITS ID".
icon-group.py --png IMAGE: "WIDTHxHEIGHTxDEPTH" of a palette PNG; fails for
anything else."""
import struct
import sys

if sys.argv[1] == "--png":
    data = open(sys.argv[2], "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR" or data[25] != 3:
        sys.exit(1)
    width, height, depth = struct.unpack(">IIB", data[16:25])
    print(f"{width}x{height}x{depth}")
else:
    group = open(sys.argv[1], "rb").read()
    for index in range(struct.unpack_from("<H", group, 4)[0]):
        width, height, _, _, _, bits, _, name = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        print(f"{width or 256}x{height or 256}x{bits} {name}")
