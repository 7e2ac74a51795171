#!/usr/bin/env python3
"""Benchmarks, side by side in one run; ./build bench runs this.

bench.py WINDOWS_BUILD_DIR OUT_DIR

Tree deletion under Wine on generated trees (the remover's DeleteFolderTree
in-process, with plain and with large-fetch listings, and from the click on
Yes to the closing box, cmd's rmdir, the platform's floor made of the same
wide calls, rm -rf on the host), on wide trees, on a tree of non-ASCII names
and on a chain of 1,000 folders; the starter's start against starting a
program directly and against cmd setting the class path; and sizes.
Medians of several rounds (BENCH_ROUNDS, 3 by default; the starter 30; cmd on
the largest tree one round, as it takes minutes).
"""
import csv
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
rounds = int(os.environ.get("BENCH_ROUNDS", "3"))
sizes = [int(s) for s in os.environ.get("BENCH_SIZES", "1000 10000 100000").split()]
here = os.path.dirname(os.path.abspath(__file__))
kinds = os.environ.get("BENCH_TREES", "wide names deep").split()
trees = (([(n, "wide") for n in sizes] if "wide" in kinds else []) + ([(10000, "names")] if "names" in kinds else [])
         + ([(1000, "deep")] if "deep" in kinds else []))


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
    return 1 if method == "cmd rmdir /s /q" and files >= 100000 else rounds


def delete_once(method, files, kind):
    make_tree(files, kind)
    if method == "rm -rf (host)":
        start = time.perf_counter()
        subprocess.run(["rm", "-rf", tree_host], check=True)
        micros = (time.perf_counter() - start) * 1e6
    elif method == "cmd rmdir /s /q":
        micros = float(wine("tree_bench.exe", "command", f"cmd /c rmdir /s /q {tree_windows}"))
    elif method == "DeleteFolderTree":
        micros = float(wine("tree_bench.exe", "tree", tree_windows))
    elif method == "DeleteFolderTree, large fetch":
        micros = float(wine("tree_bench_large_fetch.exe", "tree", tree_windows))
    elif method == "remover (Yes to closing box)":
        micros = float(wine("tree_bench.exe", "remover", tree_windows))
    elif method == "floor (same calls, listed)":
        micros = float(wine("tree_bench.exe", "floor", tree_windows))
    if os.path.exists(tree_host):
        # cmd stops at paths of MAX_PATH: on the deep chain it is recorded as not finishing.
        if method != "cmd rmdir /s /q":
            sys.exit(f"bench: {method} left the tree of {files} files in place")
        remove_host_tree(tree_host)
        return float("nan")
    return micros


def main():
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(build, "wine-prefix"), "ensure"], check=True)
    raw = []
    methods = ["DeleteFolderTree", "DeleteFolderTree, large fetch", "remover (Yes to closing box)",
               "floor (same calls, listed)", "cmd rmdir /s /q", "rm -rf (host)"]
    for files, kind in trees:
        for method in methods:
            for round_ in range(rounds_for(method, files)):
                micros = delete_once(method, files, kind)
                raw.append(("tree deletion", method, tree_label(files, kind), round_, micros))
                print(f"  {method:30} {tree_label(files, kind):>14}  round {round_ + 1}: {micros / 1e3:10.1f} ms",
                      flush=True)
    remove_host_tree(scratch)

    starts = wine("start_bench.exe", os.environ.get("BENCH_START_ROUNDS", "30"))
    for round_, line in enumerate(starts.split()):
        way, micros = line.split(",")
        raw.append(("start", way, "", round_, float(micros)))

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
    summarize(raw, methods)


def median(raw, section, what, files=""):
    values = [r[4] for r in raw if r[0] == section and r[1] == what and r[2] == files and r[4] == r[4]]
    return statistics.median(values) if values else float("nan")


def figure(value, digits=None):
    """A rounded figure for results.csv; empty where nothing was measured (cmd on the deep chain)."""
    return "" if value != value else round(value, digits)


def summarize(raw, methods):
    rows = []
    print("\nTree deletion under Wine (medians)")
    print(f"  {'tree':>14}  {'method':30} {'rounds':>6} {'ms':>10} {'us/file':>9} {'vs cmd':>7} {'vs floor':>8}")
    for files, kind in trees:
        label = tree_label(files, kind)
        cmd = median(raw, "tree deletion", "cmd rmdir /s /q", label)
        floor = median(raw, "tree deletion", "floor (same calls, listed)", label)
        for method in methods:
            m = median(raw, "tree deletion", method, label)
            n = rounds_for(method, files)
            rows.append(["tree deletion", method, label, n, figure(m), figure(m / files, 1),
                         figure(m / cmd, 3), figure(m / floor, 3)])
            print(f"  {label:>14}  {method:30} {n:>6} {m / 1e3:10.1f} {m / files:9.1f} {m / cmd:7.3f} {m / floor:8.3f}")

    direct = median(raw, "start", "direct")
    starts_rounds = len([r for r in raw if r[0] == "start" and r[1] == "direct"])
    print("\nStarting a program that does nothing, until it runs (medians)")
    for way, label in (("direct", "directly"), ("launcher", "through a bare launcher"),
                       ("starter", "through the starter"), ("cmd", "through cmd setting classpath"),
                       ("launcher-10000", "bare launcher, 10,000-unit cp"),
                       ("starter-10000", "the starter, 10,000-unit cp")):
        m = median(raw, "start", way)
        added = m - direct
        rows.append(["start", label, "", starts_rounds, round(m), "", round(added / direct, 3), ""])
        print(f"  {label:32} {m / 1e3:8.1f} ms   adds {added / 1e3:7.1f} ms = {added / direct:5.2f} x one start")
    for suffix, previous in (("", 100), ("-10000", 10000)):
        starter, launcher = median(raw, "start", "starter" + suffix), median(raw, "start", "launcher" + suffix)
        rows.append(["start", f"starter / launcher, previous class path {previous} units", "", starts_rounds,
                     round(starter / launcher, 3), "", "", ""])
        print(f"  the starter against the bare launcher, previous class path of {previous} units: "
              f"{starter / launcher:.3f}")

    print("\nSizes")
    for r in raw:
        if r[0] == "size":
            rows.append(["size", r[1], "", "", r[4], "", "", ""])
            print(f"  {r[1]:28} {r[4]:>8} bytes")

    with open(os.path.join(out, "results.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["section", "what", "files", "rounds", "median_us_or_bytes", "us_per_file",
                         "vs_cmd_or_added_starts", "vs_floor"])
        writer.writerows(rows)
    plot(rows, methods)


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
