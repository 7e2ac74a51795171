#!/usr/bin/env python3
"""version-strings.py RESOURCE: prints the KEY=VALUE strings of a raw VERSIONINFO resource."""
import struct
import sys

data = open(sys.argv[1], "rb").read()


def read_block(offset):
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    end = data.index(b"\0\0", offset + 6)
    while (end - offset) % 2:
        end = data.index(b"\0\0", end + 1)
    key = data[offset + 6:end].decode("utf-16-le")
    value_at = (end + 2 + 3) & ~3
    return length, value_length, kind, key, value_at


def walk(offset, limit):
    while offset < limit:
        length, value_length, kind, key, value_at = read_block(offset)
        if length == 0:
            break
        if kind == 1 and value_length > 0 and key not in ("Translation",):
            value = data[value_at:value_at + 2 * value_length].decode("utf-16-le").rstrip("\0")
            print(f"{key}={value}")
            children = (value_at + 2 * value_length + 3) & ~3
        else:
            children = (value_at + (value_length if kind == 0 else 2 * value_length) + 3) & ~3
        walk(children, offset + length)
        offset = (offset + length + 3) & ~3


_, value_length, _, key, value_at = read_block(0)
assert key == "VS_VERSION_INFO", key
fixed = struct.unpack_from("<13I", data, value_at)
assert fixed[0] == 0xFEEF04BD
print(f"FILEVERSION={fixed[2] >> 16}.{fixed[2] & 0xFFFF}.{fixed[3] >> 16}.{fixed[3] & 0xFFFF}")
walk((value_at + value_length + 3) & ~3, len(data))
