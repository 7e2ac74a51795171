#!/usr/bin/env python3
"""exchange-on-request.py [--subfolder] FOLDER CASES COMMAND...

Makes CASES fixtures below FOLDER and runs COMMAND, doing meanwhile on the
host the exchange that only the host can make. The one host helper of the
tests that race the remover; the test side is ExchangeOnTheHost (harness.h).

The install folder (default): case N's FOLDER/N/parent/PRODUCT is a link to
FOLDER/N/outside (files that must stay, some of the plain folder's names among
them), FOLDER/N/parent/plain a plain folder; an exchange trades the two.
PRODUCT is the product's name, as common/product.h spells it.

A subfolder (--subfolder): case N's FOLDER/N/install holds a.txt and a
subfolder sub (sub/x.txt, sub/inner/y.txt), FOLDER/N/outside canary files,
and FOLDER/N/moved is a link to FOLDER/N/outside; an exchange trades sub and
moved, so that sub is then the link and moved the folder.

When FOLDER/request reads "N K", asking for case N's K-th exchange, the two
trade places in one atomic rename (renameat2 with RENAME_EXCHANGE), and
FOLDER/N/exchanged then reads K. A request for an exchange already made (the
same request written again) changes nothing, so that no folder is traded back
by a repeated request; one that skips a number is refused.
"""
import ctypes
import os
import shutil
import subprocess
import sys
import time

from host_exchange import exchange, run_beside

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


def make_subfolder_case(root):
    os.makedirs(os.path.join(root, "install", "sub", "inner"))
    os.makedirs(os.path.join(root, "outside", "deeper"))
    for path in ("install/a.txt", "install/sub/x.txt", "install/sub/inner/y.txt", "outside/canary.txt",
                 "outside/deeper/canary.txt"):
        with open(os.path.join(root, path), "w") as file:
            file.write("x")
    os.symlink(os.path.join(root, "outside"), os.path.join(root, "moved"))


# The two names of case N that an exchange trades.
LAYOUTS = {
    "install folder": (make_case, (f"parent/{PRODUCT}", "parent/plain")),
    "subfolder": (make_subfolder_case, ("install/sub", "moved")),
}


def exchange_on_request(folder, traded, stop):
    request = os.path.join(folder, "request")
    made = {}
    while not stop.is_set():
        if os.path.exists(request):
            with open(request) as file:
                case, number = file.read().split()
            os.remove(request)
            number = int(number)
            if number == made.get(case, 0) + 1:
                first, second = (os.path.join(folder, case, name).encode() for name in traded)
                if exchange(first, second) == 0:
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
    arguments = sys.argv[1:]
    layout = "install folder"
    if arguments[0] == "--subfolder":
        layout = "subfolder"
        arguments = arguments[1:]
    folder, cases, command = arguments[0], int(arguments[1]), arguments[2:]
    make, traded = LAYOUTS[layout]
    shutil.rmtree(folder, ignore_errors=True)
    for case in range(cases):
        make(os.path.join(folder, str(case)))
    sys.exit(run_beside(lambda stop: exchange_on_request(folder, traded, stop), command))


if __name__ == "__main__":
    main()
