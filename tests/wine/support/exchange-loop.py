#!/usr/bin/env python3
"""exchange-loop.py FIRST SECOND COMMAND...

Runs COMMAND while exchanging FIRST and SECOND (atomically, renameat2 with
RENAME_EXCHANGE) in a loop as fast as this host can, and says how many
exchanges it made. Both must lie inside the build tree's scratch folder: the
loop refuses any other place.
"""
import os
import sys
import time

from host_exchange import exchange, run_beside


def main():
    first, second, command = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3:]
    for path in (first, second):
        if "/scratch" not in path or not os.path.lexists(path):
            sys.exit(f"exchange-loop: {path} is no scratch entry")
    a, b = first.encode(), second.encode()
    made = [0]

    def loop(stop):
        count = 0
        while not stop.is_set():
            for _ in range(1000):
                exchange(a, b)
            count += 1000
        made[0] = count

    started = time.monotonic()
    code = run_beside(loop, command)
    seconds = time.monotonic() - started
    print(f"exchanges: {made[0]} in {seconds:.1f} s ({made[0] / seconds:.0f}/s)")
    sys.exit(code)


if __name__ == "__main__":
    main()
