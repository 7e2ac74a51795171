#!/usr/bin/env python3
"""exchange-loop.py FIRST SECOND COMMAND...

Runs COMMAND while exchanging FIRST and SECOND (atomically, renameat2 with
RENAME_EXCHANGE) in a loop as fast as this host can, and says how many
exchanges it made. Both must lie inside the build tree's scratch folder: the
loop refuses any other place.
"""
import ctypes
import os
import subprocess
import sys
import threading
import time

RENAME_EXCHANGE = 2
AT_FDCWD = -100


def main():
    first, second, command = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
    for path in (first, second):
        if "/scratch" not in path or not os.path.lexists(path):
            sys.exit(f"exchange-loop: {path} is no scratch entry")
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    exchange = libc.renameat2
    a, b = first.encode(), second.encode()
    stop = threading.Event()
    made = [0]

    def loop():
        count = 0
        while not stop.is_set():
            for _ in range(1000):
                exchange(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE)
            count += 1000
        made[0] = count

    swapper = threading.Thread(target=loop)
    started = time.monotonic()
    swapper.start()
    try:
        code = subprocess.call(command)
    finally:
        stop.set()
        swapper.join()
    seconds = time.monotonic() - started
    print(f"exchanges: {made[0]} in {seconds:.1f} s ({made[0] / seconds:.0f}/s)")
    sys.exit(code)


if __name__ == "__main__":
    main()
