#!/usr/bin/env python3
"""Benchmarks, side by side in one run; ./build bench runs this.

bench.py WINDOWS_BUILD_DIR OUT_DIR

Tree deletion under Wine on generated trees: the remover's DeleteFolderTree
through handles in-process, the path walk it replaced, and the platform's
floor made of the same wide calls, interleaved in every round, with the
median of the per-round ratios and its 95% interval; the remover from the
click on Yes to the closing box, cmd's rmdir and rm -rf on the host for a few
rounds. On wide trees (BENCH_SIZES), 10,000 non-ASCII names and chains of
folders (BENCH_CHAINS). Then the starter's start against a bare launcher,
also as per-round ratios, and sizes.

BENCH_ROUNDS (20) rounds a tree, BENCH_LARGE_ROUNDS (5) for 100,000 files and
more, BENCH_EXTRA_ROUNDS (3) for the remover, cmd and rm; BENCH_TREES picks
among "wide names deep".
"""
import csv
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
bin_dir = os.path.join(build, "bin")
wine_run = os.path.join(build, "wine-run")
scratch = os.path.join(build, "scratch", "bench")
rounds = int(os.environ.get("BENCH_ROUNDS", "20"))
large_rounds = int(os.environ.get("BENCH_LARGE_ROUNDS", "5"))
extra_rounds = int(os.environ.get("BENCH_EXTRA_ROUNDS", "3"))
sizes = [int(s) for s in os.environ.get("BENCH_SIZES", "1000 10000 100000").split()]
chains = [int(s) for s in os.environ.get("BENCH_CHAINS", "500 1000").split()]
here = os.path.dirname(os.path.abspath(__file__))
kinds = os.environ.get("BENCH_TREES", "wide names deep").split()
trees = (([(n, "wide") for n in sizes] if "wide" in kinds else []) + ([(10000, "names")] if "names" in kinds else [])
         + ([(n, "deep") for n in chains] if "deep" in kinds else []))

WALKS = ["DeleteFolderTree (handles)", "path walk (replaced)", "floor (same calls, listed)"]
EXTRAS = ["remover (Yes to closing box)", "cmd rmdir /s /q", "rm -rf (host)"]
METHODS = WALKS + EXTRAS


def tree_label(files, kind):
    return {"wide": f"{files}", "names": f"{files} non-ASCII", "deep": f"chain of {files}"}[kind]


tree_host = os.path.join(scratch, "tree")
tree_windows = "T:\\bench\\tree"


def wine(*args):
    result = subprocess.run([wine_run, *args], cwd=bin_dir, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"bench: {' '.join(args)} failed ({result.returncode}): {result.stderr[-500:]}")
    return result.stdout


# rm, not shutil.rmtree: that recurses once a level, past Python's limit on the deep chain.
def remove_host_tree(path):
    subprocess.run(["rm", "-rf", path], check=True)


def make_tree(files, kind):
    remove_host_tree(scratch)
    subprocess.run([sys.executable, os.path.join(here, "make-tree.py"), tree_host, str(files), kind], check=True)


def rounds_for(method, files):
    if method in EXTRAS:
        return 1 if method == "cmd rmdir /s /q" and files >= 100000 else min(extra_rounds, rounds)
    return large_rounds if files >= 100000 else rounds


left_in_place = {}


def delete_once(method, files, kind):
    make_tree(files, kind)
    if method == "rm -rf (host)":
        start = time.perf_counter()
        subprocess.run(["rm", "-rf", tree_host], check=True)
        micros = (time.perf_counter() - start) * 1e6
    elif method == "cmd rmdir /s /q":
        micros = float(wine("tree_bench.exe", "command", f"cmd /c rmdir /s /q {tree_windows}"))
    elif method == WALKS[0]:
        micros = float(wine("tree_bench.exe", "tree", tree_windows))
    elif method == WALKS[1]:
        result = subprocess.run([wine_run, "tree_bench.exe", "paths", tree_windows], cwd=bin_dir, capture_output=True,
                                text=True)
        micros = float(result.stdout) if result.returncode == 0 else float("nan")
    elif method == "remover (Yes to closing box)":
        micros = float(wine("tree_bench.exe", "remover", tree_windows))
    elif method == WALKS[2]:
        micros = float(wine("tree_bench.exe", "floor", tree_windows))
    if os.path.exists(tree_host):
        # The walk through handles must take every tree whole, in every round.
        if method in (WALKS[0], "remover (Yes to closing box)"):
            sys.exit(f"bench: {method} left the tree of {tree_label(files, kind)} in place")
        # cmd stops at paths of MAX_PATH; the old walk was seen to leave a chain.
        left_in_place[(method, tree_label(files, kind))] = left_in_place.get((method, tree_label(files, kind)), 0) + 1
        remove_host_tree(tree_host)
        return float("nan")
    return micros


def median_interval(values):
    """The median and a distribution-free 95% interval for it, from order statistics."""
    values = sorted(v for v in values if v == v)
    n = len(values)
    if n == 0:
        return float("nan"), float("nan"), float("nan")
    half = 1.96 * math.sqrt(n) / 2
    low = max(1, int(round(n / 2 - half)))
    high = min(n, int(round(1 + n / 2 + half)))
    return statistics.median(values), values[low - 1], values[high - 1]


def main():
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(build, "wine-prefix"), "ensure"], check=True)
    raw = []
    for files, kind in trees:
        label = tree_label(files, kind)
        for round_ in range(max(rounds_for(m, files) for m in METHODS)):
            # Every method in every round, in an order that turns each round, so
            # that a drift of the machine falls on all of them alike.
            order = [m for m in METHODS if round_ < rounds_for(m, files)]
            order = order[round_ % len(order):] + order[:round_ % len(order)]
            for method in order:
                micros = delete_once(method, files, kind)
                raw.append(("tree deletion", method, label, round_, micros))
                print(f"  {method:30} {label:>16}  round {round_ + 1}: {micros / 1e3:10.1f} ms", flush=True)
    remove_host_tree(scratch)

    starts = wine("start_bench.exe", os.environ.get("BENCH_START_ROUNDS", "30"))
    for index, line in enumerate(starts.split()):
        way, micros = line.split(",")
        raw.append(("start", way, "", index // 6, float(micros)))

    for name in ("starter.exe", "remover.exe", "empty_gui.exe"):
        raw.append(("size", name, "", 0, os.path.getsize(os.path.join(bin_dir, name))))
    for name in ("starter.exe", "remover.exe"):
        version = subprocess.run(["wrestool", "-x", "--raw", "--type=16", os.path.join(bin_dir, name)],
                                 capture_output=True, check=True).stdout
        raw.append(("size", f"{name} version resource", "", 0, len(version)))
    stripped = os.path.join(out, "empty_gui-stripped.exe")
    shutil.copy(os.path.join(bin_dir, "empty_gui.exe"), stripped)
    subprocess.run(["i686-w64-mingw32-strip", stripped], check=True)
    raw.append(("size", "empty_gui.exe (stripped)", "", 0, os.path.getsize(stripped)))
    os.remove(stripped)

    with open(os.path.join(out, "raw.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["section", "what", "files", "round", "value"])
        writer.writerows(raw)
    summarize(raw)


def per_round_ratios(raw, section, what, base, files=""):
    """what / base in each round in which both were measured."""
    def by_round(name):
        return {r[3]: r[4] for r in raw if r[0] == section and r[1] == name and r[2] == files and r[4] == r[4]}
    numerators, denominators = by_round(what), by_round(base)
    return [numerators[k] / denominators[k] for k in numerators if k in denominators]


def median(raw, section, what, files=""):
    values = [r[4] for r in raw if r[0] == section and r[1] == what and r[2] == files and r[4] == r[4]]
    return statistics.median(values) if values else float("nan")


def figure(value, digits=None):
    """A rounded figure for results.csv; empty where nothing was measured (cmd on the deep chain)."""
    return "" if value != value else round(value, digits)


def summarize(raw):
    rows = []
    print("\nTree deletion under Wine (medians)")
    print(f"  {'tree':>16}  {'method':30} {'rounds':>6} {'ms':>10} {'us/file':>9} {'vs cmd':>7} {'vs floor':>8}")
    for files, kind in trees:
        label = tree_label(files, kind)
        cmd = median(raw, "tree deletion", "cmd rmdir /s /q", label)
        floor = median(raw, "tree deletion", WALKS[2], label)
        for method in METHODS:
            m = median(raw, "tree deletion", method, label)
            n = len([r for r in raw if r[0] == "tree deletion" and r[1] == method and r[2] == label])
            rows.append(["tree deletion", method, label, n, figure(m), figure(m / files, 1),
                         figure(m / cmd, 3), figure(m / floor, 3), "", ""])
            print(f"  {label:>16}  {method:30} {n:>6} {m / 1e3:10.1f} {m / files:9.1f} {m / cmd:7.3f} {m / floor:8.3f}")
    for (method, label), count in sorted(left_in_place.items()):
        print(f"  {method} left the tree of {label} in place in {count} rounds")

    print("\nThe walk through handles, per-round ratios (median, 95% interval; goal: flat trees <= 1.10 of the"
          " path walk, chains <= 0.75)")
    for files, kind in trees:
        label = tree_label(files, kind)
        for base in WALKS[1:]:
            ratios = per_round_ratios(raw, "tree deletion", WALKS[0], base, label)
            m, low, high = median_interval(ratios)
            rows.append(["tree ratio", f"handles / {base}", label, len(ratios), figure(m, 3), "", "", "",
                         figure(low, 3), figure(high, 3)])
            print(f"  {label:>16}  against {base:28} {m:6.3f}  [{low:.3f}, {high:.3f}]  ({len(ratios)} rounds)")

    direct = median(raw, "start", "direct")
    starts_rounds = len([r for r in raw if r[0] == "start" and r[1] == "direct"])
    print("\nStarting a program that does nothing, until it runs (medians)")
    for way, label in (("direct", "directly"), ("launcher", "through a bare launcher"),
                       ("starter", "through the starter"), ("cmd", "through cmd setting classpath"),
                       ("launcher-10000", "bare launcher, 10,000-unit cp"),
                       ("starter-10000", "the starter, 10,000-unit cp")):
        m = median(raw, "start", way)
        added = m - direct
        rows.append(["start", label, "", starts_rounds, round(m), "", round(added / direct, 3), "", "", ""])
        print(f"  {label:32} {m / 1e3:8.1f} ms   adds {added / 1e3:7.1f} ms = {added / direct:5.2f} x one start")
    for suffix, previous in (("", 100), ("-10000", 10000)):
        ratios = per_round_ratios(raw, "start", "starter" + suffix, "launcher" + suffix)
        m, low, high = median_interval(ratios)
        rows.append(["start ratio", f"starter / launcher, previous class path {previous} units", "", len(ratios),
                     figure(m, 3), "", "", "", figure(low, 3), figure(high, 3)])
        print(f"  the starter against the bare launcher, previous class path of {previous} units: "
              f"{m:.3f} [{low:.3f}, {high:.3f}] (per-round ratios, {len(ratios)} rounds)")

    print("\nSizes")
    for r in raw:
        if r[0] == "size":
            rows.append(["size", r[1], "", "", r[4], "", "", "", "", ""])
            print(f"  {r[1]:28} {r[4]:>8} bytes")

    with open(os.path.join(out, "results.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["section", "what", "files", "rounds", "median_us_bytes_or_ratio", "us_per_file",
                         "vs_cmd_or_added_starts", "vs_floor", "interval_low", "interval_high"])
        writer.writerows(rows)
    plot(rows, METHODS)


def plot(rows, methods):
    if shutil.which("gnuplot") is None:
        print("bench: gnuplot not found, no plot")
        return
    data = os.path.join(out, "tree.dat")
    with open(data, "w") as f:
        for method in methods:
            f.write(f'"{method}"\n')
            for r in rows:
                if r[0] == "tree deletion" and r[1] == method and str(r[2]).isdigit():
                    f.write(f"{r[2]} {r[4] / 1e3}\n")
            f.write("\n\n")
    script = f"""
set terminal png size 900,600
set output '{os.path.join(out, "tree-deletion.png")}'
set title 'Tree deletion: median time against tree size'
set logscale xy
set xlabel 'files in the tree'
set ylabel 'milliseconds'
set key top left
set grid
plot for [i=0:{len(methods) - 1}] '{data}' index i using 1:2 with linespoints title columnheader(1)
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    print(f"\nplot: {os.path.join(out, 'tree-deletion.png')}")


main()
