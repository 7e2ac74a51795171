#!/usr/bin/env python3
"""The remover's fixed cost, side by side in one run; ./build bench runs this.

fixed_cost_bench.py WINDOWS_BUILD_DIR OUT_DIR

What every silent uninstall pays whatever the product's size, in the test
prefix: "/S" on a 10-file product with its shortcut straight in Programs, the
same with shortcuts in 3 Programs subfolders of its own, and "/S" alone (the
process and nothing else), interleaved in every round in an order that turns.
The number of rounds is fixed beforehand (BENCH_FIXED_ROUNDS, 25) and the
interval looked at once, so its confidence is the one stated. Goal: 3
subfolders at most 1.10 times one shortcut. Beside it, counted per run, which
load cannot move: known-folder listings, CreateFileW opens and distinct paths
(the remover's sources in-process, every call recorded).
"""
import csv
import os
import subprocess
import sys

sys.argv = sys.argv[:3]
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench  # noqa: E402  (its interval: median_interval, interval_text, CONFIDENCE)

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
bin_dir = os.path.join(build, "bin")
rounds = int(os.environ.get("BENCH_FIXED_ROUNDS", "25"))
LIMIT = 1.10
os.makedirs(out, exist_ok=True)


def run(*args):
    result = subprocess.run([os.path.join(build, "wine-run"), "fixed_cost_bench.exe", *args], cwd=bin_dir,
                            capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"fixed_cost_bench: failed ({result.returncode}): {result.stderr[-500:]}")
    return [line.strip().split(",") for line in result.stdout.splitlines() if line.strip()]


times = {}
rows = []
for method, ms in run("time", str(rounds)):
    times.setdefault(method, []).append(float(ms))
    rows.append((method, len(times[method]), float(ms)))
counts = run("count")
with open(os.path.join(out, "fixed-cost.csv"), "w", newline="") as f:
    writer = csv.writer(f)
    writer.writerow(["method", "round", "ms"])
    writer.writerows(rows)

n = min(len(v) for v in times.values())
print(f"\nThe remover's fixed cost: /S on a 10-file product, {n} rounds fixed beforehand, interleaved")
for method, label in (("one", "its shortcut straight in Programs"), ("three", "shortcuts in 3 Programs subfolders"),
                      ("alone", "/S alone (the process and nothing else)")):
    values = sorted(times[method])
    print(f"  {label:42} median {values[len(values) // 2]:7.1f} ms")
for numerator, denominator, label, limit in (("three", "one", "3 subfolders / 1 shortcut", LIMIT),
                                             ("one", "alone", "1 shortcut / /S alone", None)):
    ratios = [times[numerator][i] / times[denominator][i] for i in range(n)]
    m, low, high, confidence = bench.median_interval(ratios)
    line = f"  {label:28} {bench.interval_text(m, low, high, confidence, n)}"
    if limit is not None:
        if confidence >= bench.CONFIDENCE and high <= limit:
            word = "met"
        elif confidence >= bench.CONFIDENCE and low > limit:
            word = "not met"
        else:
            word = "cannot tell"
        line += f"  goal <= {limit:.2f}: {word}"
    print(line)
print("  counted per run (in-process):  known-folder listings, opens, distinct paths opened")
for method, enumerations, opens, paths in counts:
    print(f"    {method:6} {enumerations:>3} {opens:>5} {paths:>5}")
