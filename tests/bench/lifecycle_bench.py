#!/usr/bin/env python3
"""The product's whole life, timed; ./build bench runs this after bench.py.

lifecycle_bench.py WINDOWS_BUILD_DIR OUT_DIR

Prints the setup's size (and those of what it holds) and the time of each
step of the whole life: install (quorvane-setup.exe /S), start from the
Start-menu shortcut, uninstall through Add/Remove Programs. The steps run in
order in every round (BENCH_LIFE_ROUNDS, 11 by default): medians with the
lowest and highest round. out/bench/lifecycle.csv holds every round.
"""
import csv
import os
import statistics
import subprocess
import sys

import size_caps

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
bin_dir = os.path.join(build, "bin")
rounds = int(os.environ.get("BENCH_LIFE_ROUNDS", "11"))
os.makedirs(out, exist_ok=True)

print("\nThe setup (demo payload)")
for name in ("quorvane-setup.exe", "starter.exe", "remover.exe", os.path.join("payload", "lib", "app.jar")):
    size = os.path.getsize(os.path.join(bin_dir, name))
    print(f"  {name:28} {size:>8} bytes = {size / 1024:6.1f} KB")
# The goal, tests/size-caps.txt's: the twelve-language setup with some headroom.
setup_size, goal = os.path.getsize(os.path.join(bin_dir, "quorvane-setup.exe")), size_caps.read()["setup"]
print(f"  the setup is {'under' if setup_size < goal else 'OVER'} {goal // 1024} KB")

result = subprocess.run([os.path.join(build, "wine-run"), "lifecycle_bench.exe", str(rounds)], cwd=bin_dir,
                        capture_output=True, text=True)
if result.returncode != 0:
    sys.exit(f"lifecycle_bench: failed ({result.returncode}): {result.stderr[-500:]}")
steps = {}
rows = []
for round_line in result.stdout.splitlines():
    step, ms = round_line.strip().split(",")
    steps.setdefault(step, []).append(float(ms))
    rows.append((step, len(steps[step]), float(ms)))
with open(os.path.join(out, "lifecycle.csv"), "w", newline="") as f:
    writer = csv.writer(f)
    writer.writerow(["step", "round", "ms"])
    writer.writerows(rows)

print(f"\nThe whole life under Wine, {rounds} rounds (ms)")
print(f"  {'step':26} {'median':>8} {'lowest':>8} {'highest':>8}")
total = 0.0
for step, values in steps.items():
    total += statistics.median(values)
    print(f"  {step:26} {statistics.median(values):8.1f} {min(values):8.1f} {max(values):8.1f}")
print(f"  {'all three (sum of medians)':26} {total:8.1f}")
