#!/usr/bin/env python3
"""check-methods.py WINE_RUN SCRATCH: the bench's tree methods, on small trees.

Each counted method (tree_count.exe) and each timed one (tree_bench.exe) must
take its tree whole, and the counts must show what the rows ask of the walk:
the walk as Windows runs it makes the floor's calls on files and checks no
name, the walk as Wine runs it checks every file's name once, and every
handle opened is closed. A call the counter misses shows here as a count
that falls short. Run in the directory of the programs (B:); SCRATCH is T:.
"""
import os
import subprocess
import sys

wine_run, scratch = sys.argv[1], os.path.join(sys.argv[2], "bench-methods")
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
make_tree = __import__("make-tree").make_tree
failures = []


def check(condition, text):
    if not condition:
        failures.append(text)
        print("FAILED: " + text)


def fresh(name, files, kind):
    path = os.path.join(scratch, name)
    make_tree(path, files, kind)
    made = sum(len(f) for _, _, f in os.walk(path))
    if made != files:
        sys.exit(f"the tree {name} was not made: {made} files of {files}")
    return path, f"T:\\bench-methods\\{name}"


def count(method, files, kind):
    path, windows = fresh(f"{method}-{kind}", files, kind)
    result = subprocess.run([wine_run, "tree_count.exe", method, windows], capture_output=True, text=True)
    check(result.returncode == 0, f"tree_count {method} on {kind}: exit {result.returncode} {result.stderr[-300:]}")
    check(not os.path.exists(path), f"tree_count {method} left the {kind} tree")
    lines = result.stdout.split("\n")
    head = lines[0].split() if lines else []
    counts = {}
    for line in lines[1:]:
        words = line.split()
        if len(words) == 3:
            counts[(words[0], words[1])] = int(words[2])
    return head, counts


subprocess.run(["rm", "-rf", scratch], check=True)
os.makedirs(scratch)
# Two folders of 100 files below two levels; a chain of 30 folders, a file in each.
for kind, files, folders in (("wide", 200, 4), ("deep", 30, 31)):
    counted = {}
    for method in ("walk", "walk-wine", "floor"):
        head, counts = count(method, files, kind)
        check(head == ["files", str(files), "folders", str(folders)], f"{method} on {kind}: listed {head}")
        counted[method] = counts
        for obj in ("files", "folders"):
            check(counts.get((obj, "opens")) == counts.get((obj, "closes")),
                  f"{method} on {kind}: {obj} opened {counts.get((obj, 'opens'))}, closed {counts.get((obj, 'closes'))}")

    def on_files(method, kinds=("opens", "queries", "listings", "dispositions", "closes", "other")):
        return sum(counted[method].get(("files", k), 0) for k in kinds)

    check(on_files("walk") == on_files("floor"), f"on {kind}: the walk's calls on files {on_files('walk')}, "
          f"the floor's {on_files('floor')}")
    check(on_files("walk", ("queries",)) == 0, f"on {kind}: the walk as Windows runs it queried files")
    # One name read a file: the check. Every file is opened once either way.
    check(on_files("walk-wine", ("queries",)) == files,
          f"on {kind}: the walk as Wine runs it queried files {on_files('walk-wine', ('queries',))} times")
    check(on_files("walk-wine", ("opens",)) == files, f"on {kind}: the walk as Wine runs it opened files "
          f"{on_files('walk-wine', ('opens',))} times")
    # Each folder's final path is read once, at the top; the subfolders are
    # checked by their tags and identities, and the root's volume asked.
    for method in ("walk", "walk-wine"):
        queries = counted[method].get(("folders", "queries"))
        check(queries == 2 * folders, f"{method} on {kind}: {queries} queries on {folders} folders")

# The timed methods back to back, as a round runs them, each taking its tree whole.
methods = ("walk", "walk-wine", "paths", "floor")
trees = [fresh(f"timed-{m}", 200, "wide") for m in methods]
args = [a for m, (_, windows) in zip(methods, trees) for a in (m, windows)]
result = subprocess.run([wine_run, "tree_bench.exe", *args], capture_output=True, text=True)
check(result.returncode == 0, f"tree_bench: exit {result.returncode} {result.stderr[-300:]}")
said = dict(line.split(",") for line in result.stdout.split())
for method, (path, _) in zip(methods, trees):
    check(said.get(method, "failed") != "failed", f"tree_bench {method}: {said.get(method)}")
    check(not os.path.exists(path), f"tree_bench {method} left its tree")
    check(not os.path.exists(path + "-warm-up"), f"tree_bench {method} left its warm-up tree")

subprocess.run(["rm", "-rf", scratch], check=True)
sys.exit(1 if failures else 0)
