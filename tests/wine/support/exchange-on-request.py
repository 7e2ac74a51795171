#!/usr/bin/env python3
"""exchange-on-request.py FOLDER CASES COMMAND...

Makes CASES fixtures below FOLDER and runs COMMAND, doing meanwhile on the
host the exchange that only the host can make. Case N: FOLDER/N/parent/PRODUCT
is a link to FOLDER/N/outside (files that must stay, some of the plain
folder's names among them), FOLDER/N/parent/plain a plain folder; PRODUCT is the
product's name, as common/product.h spells it. When FOLDER/request reads
"N K", asking for case N's K-th exchange, the two trade places in one atomic rename (renameat2
with RENAME_EXCHANGE), and FOLDER/N/exchanged then reads K. A request for an exchange already
made (the same request written again) changes nothing, so that no folder is traded back by a
repeated request; one that skips a number is refused.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import threading
import time

RENAME_EXCHANGE = 2
AT_FDCWD = -100
PRODUCT = subprocess.run(["cmake", "-P", os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                                                     os.pardir, "cmake", "product-name.cmake")],
                         capture_output=True, text=True, check=True).stdout.strip()


def make_case(root):
    parent = os.path.join(root, "parent")
    os.makedirs(os.path.join(root, "outside", "deeper"))
    os.makedirs(os.path.join(root, "outside", "lib"))
    os.makedirs(os.path.join(parent, "plain", "lib"))
    # The folder outside also holds the plain folder's names: an open by name
    # that went through the link would find something there.
    for path, text in (("outside/canary.txt", "keep"), ("outside/deeper/canary.txt", "keep"),
                       ("outside/app.jar", "keep"), ("outside/lib/util.jar", "keep"),
                       ("parent/plain/app.jar", "jar"), ("parent/plain/lib/util.jar", "jar")):
        with open(os.path.join(root, path), "w") as file:
            file.write(text)
    os.symlink(os.path.join(root, "outside"), os.path.join(parent, PRODUCT))


def exchange_on_request(folder, stop):
    libc = ctypes.CDLL("libc.so.6", use_errno=True)
    request = os.path.join(folder, "request")
    made = {}
    while not stop.is_set():
        if os.path.exists(request):
            with open(request) as file:
                case, number = file.read().split()
            os.remove(request)
            number = int(number)
            if number == made.get(case, 0) + 1:
                parent = os.path.join(folder, case, "parent")
                first = os.path.join(parent, PRODUCT).encode()
                second = os.path.join(parent, "plain").encode()
                if libc.renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE) == 0:
                    made[case] = number
                else:
                    print("renameat2: errno %d" % ctypes.get_errno(), file=sys.stderr)
            elif number > made.get(case, 0):
                print(f"case {case}: exchange {number} asked after {made.get(case, 0)}", file=sys.stderr)
            mark = os.path.join(folder, case, "exchanged")
            with open(mark + ".partial", "w") as file:
                file.write(str(made.get(case, 0)))
            os.replace(mark + ".partial", mark)
        time.sleep(0.002)


def main():
    folder, cases, command = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
    shutil.rmtree(folder, ignore_errors=True)
    for case in range(cases):
        make_case(os.path.join(folder, str(case)))
    stop = threading.Event()
    swapper = threading.Thread(target=exchange_on_request, args=(folder, stop))
    swapper.start()
    try:
        code = subprocess.call(command)
    finally:
        stop.set()
        swapper.join()
    sys.exit(code)


if __name__ == "__main__":
    main()
