#!/usr/bin/env python3
"""make-tree.py ROOT FILES [KIND]: a tree to delete (bench.py imports make_tree).

wide   FILES files, 100 to a folder, ten folders to a parent (the default)
names  the same shape, every name in Cyrillic, CJK and a character outside the BMP
deep   a chain of FILES folders, one file in each
"""
import os
import sys


def make_tree(root, files, kind="wide"):
    if kind == "deep":
        # One level at a time: os.makedirs recurses once a level.
        os.makedirs(root, exist_ok=True)
        folder = root
        for level in range(files):
            folder = os.path.join(folder, "d")
            os.mkdir(folder)
        while folder != root:
            with open(os.path.join(folder, "f"), "wb") as out:
                out.write(b"x" * 64)
            folder = os.path.dirname(folder)
        return
    group, part, name = ("group", "part", "file") if kind == "wide" else ("группа", "部分", "файл-文件-\U0001F600")
    leaves = max(1, files // 100)
    for leaf in range(leaves):
        folder = os.path.join(root, f"{group}{leaf // 10:03d}", f"{part}{leaf % 10}")
        os.makedirs(folder, exist_ok=True)
        for index in range(files // leaves):
            with open(os.path.join(folder, f"{name}{index:03d}.dat"), "wb") as out:
                out.write(b"x" * 64)


if __name__ == "__main__":
    make_tree(sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else "wide")
