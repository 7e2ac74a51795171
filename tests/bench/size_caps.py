"""The size caps of tests/size-caps.txt (name=bytes a line), for the benchmarks to print."""
import os

PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "size-caps.txt")


def read():
    caps = {}
    with open(PATH, encoding="utf-8") as text:
        for line in text:
            line = line.strip()
            if line and not line.startswith("#"):
                name, value = line.split("=")
                caps[name] = int(value)
    return caps
