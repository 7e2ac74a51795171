#!/usr/bin/env python3
"""make-tree.py ROOT FILES: a tree of FILES files, 100 to a folder, ten folders to a parent."""
import os
import sys

root, files = sys.argv[1], int(sys.argv[2])
leaves = max(1, files // 100)
for leaf in range(leaves):
    folder = os.path.join(root, f"group{leaf // 10:03d}", f"part{leaf % 10}")
    os.makedirs(folder, exist_ok=True)
    for index in range(files // leaves):
        with open(os.path.join(folder, f"file{index:03d}.dat"), "wb") as out:
            out.write(b"x" * 64)
