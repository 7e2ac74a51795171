#!/usr/bin/env python3
"""Benchmarks, side by side in one run; ./build bench runs this.

bench.py WINDOWS_BUILD_DIR OUT_DIR

Tree deletion under Wine on generated trees: the remover's walk through
handles (DeleteFolderTree, in-process) as Windows runs it and, on 10,000
files and the chains, as Wine runs it (every plain file's name checked), the
path walk it replaced, the floor
(the least any walk can do with the walk's own calls, over a list made
beforehand) and the host's rm -rf on the same tree, every method in every
round in an order that turns each round. Each goal is decided by the median of
its per-round ratios and a distribution-free interval: rounds are added until
the interval lies wholly on one side of the goal, the round cap or the time
budget. The calls both walks and the floor make per file and per folder,
counted. The remover from the click on Yes to the closing box against the walk
alone. Then the starter's start against a bare launcher, also as per-round
ratios with rounds added until decided, and the programs' sizes with their caps.

Settings (environment):
  BENCH_FULL=1          also 100,000 files, 10,000 non-ASCII names (3,000 by
                        default), the chain of 1,000, the floor on the chains,
                        cmd's rmdir /s /q on every tree, and a budget of 60 minutes
  BENCH_SIZES           flat trees (default "1000 10000"; full "1000 10000 100000")
  BENCH_NAMES           files in the non-ASCII tree (3000; full 10000; 0: none)
  BENCH_CHAINS          chain lengths ("500"; full "500 1000")
  BENCH_ROUNDS          the rounds every tree has at least (8; chains 6)
  BENCH_MAX_ROUNDS      the cap on a tree's rounds (30; chains 20)
  BENCH_EXTRA_ROUNDS    rounds of cmd where it runs (3; 1 on 100,000 files)
  BENCH_START_ROUNDS    the starts' rounds at least (40), BENCH_START_MAX_ROUNDS the cap (600)
  BENCH_MINUTES         the budget of this script (8; full 60): every part has
                        its fewest rounds, and the time left over is shared
                        alike among the parts still to come and those waiting;
                        what the parts that decided early left goes then to
                        those still open (share_budget); no stretch of rounds
                        is begun that the estimate says would end past a share
"""
import csv
import functools
import math
import os
import shutil
import statistics
import subprocess
import sys
import time

# Where the run measures: set by main from its command line, so that another
# script may import this one for its intervals alone.
build = out = bin_dir = wine_run = scratch = None
here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
make_tree = __import__("make-tree").make_tree

full = os.environ.get("BENCH_FULL") == "1"
env = os.environ.get
sizes = [int(s) for s in env("BENCH_SIZES", "1000 10000 100000" if full else "1000 10000").split()]
names = int(env("BENCH_NAMES", "10000" if full else "3000"))
chains = [int(s) for s in env("BENCH_CHAINS", "500 1000" if full else "500").split()]
min_rounds = int(env("BENCH_ROUNDS", "8"))
max_rounds = int(env("BENCH_MAX_ROUNDS", "30"))
extra_rounds = int(env("BENCH_EXTRA_ROUNDS", "3"))
start_rounds = int(env("BENCH_START_ROUNDS", "40"))
start_max_rounds = int(env("BENCH_START_MAX_ROUNDS", "600"))
budget = float(env("BENCH_MINUTES", "60" if full else "8")) * 60
began = time.monotonic()
deadline = began + budget
CONFIDENCE = 0.95


class Method:
    """A way to delete a tree. where: the trees it runs on; alone: a process of
    its own (else a row of tree_methods.cpp, run in-process back to back with
    the others of its round); counted: its calls are counted (tree_count.exe);
    whole: it must take every tree whole in every round, or the bench fails."""

    def __init__(self, key, label, where, alone=False, counted=False, whole=False):
        self.key, self.label, self.where, self.alone, self.counted, self.whole = (
            key, label, where, alone, counted, whole)


def smallest_flat(tree):
    return tree.flat and tree.files == min(t.files for t in trees if t.flat)


def name_checked_trees(tree):
    """Where the walk as Wine runs it runs, and so where its goal is judged."""
    return (tree.kind == "wide" and tree.files == 10000) or tree.kind == "deep"


# One row a method. A walk with a setting of its record (the check only Wine
# needs, say) is one row here and one in tree_methods.cpp; its goals are rows of GOALS.
METHOD_ROWS = [
    Method("walk", "the walk (as Windows runs it)", lambda t: True, counted=True, whole=True),
    # With the check of every plain file's name that only Wine needs; its goal
    # is on 10,000 files and the chains. On the smallest flat tree too: the
    # remover walks so under Wine, and its extra is taken against it there.
    Method("walk-wine", "the walk (as Wine runs it)", lambda t: name_checked_trees(t) or smallest_flat(t),
           counted=True, whole=True),
    Method("paths", "path walk (replaced)", lambda t: True),
    Method("floor", "floor (same calls, listed)", lambda t: t.flat or full, counted=True, whole=True),
    Method("rm", "rm -rf (host)", lambda t: True, alone=True),
    # The remover from Yes to its closing box, in every round of the smallest flat tree.
    Method("remover", "remover (Yes to closing box)", lambda t: smallest_flat(t), alone=True, whole=True),
    # In the first BENCH_EXTRA_ROUNDS rounds (one on 100,000 files and more).
    Method("cmd", "cmd rmdir /s /q", lambda t: full, alone=True),
]
METHODS = {m.key: m.label for m in METHOD_ROWS}
COUNTED = [m.key for m in METHOD_ROWS if m.counted]
IN_PROCESS = {m.key for m in METHOD_ROWS if not m.alone}
WHOLE = {m.key for m in METHOD_ROWS if m.whole}


class Tree:
    def __init__(self, kind, files):
        self.kind, self.files = kind, files
        self.label = {"wide": f"{files}", "names": f"{files} non-ASCII", "deep": f"chain of {files}"}[kind]
        self.flat = kind != "deep"
        deep = kind == "deep"
        self.min_rounds = min(min_rounds, 6) if deep else min_rounds
        self.max_rounds = min(max_rounds, 20) if deep else max_rounds
        self.rounds = []  # one {method: microseconds} a round; nan where the tree stayed
        self.counts = {}  # method: (files, folders, {(object, call): count})
        self.looks = []  # the rounds after which its goals are looked at (planned_looks)
        self.verdicts = {}  # goal label: what decide() said at the last look
        # "looks" (decided, or every look made: the last at its round cap) or
        # "budget": the budget left would not hold its rounds to its next look.
        self.stopped = "looks"
        self.begun = False  # its calls counted and its first rounds begun (share_budget)

    # What share_budget asks of a part.
    def fewest_seconds(self):
        return count_seconds(self) + self.seconds_to(self.looks[0])

    def seconds_to(self, look):
        return sum(round_seconds(self, r) for r in range(len(self.rounds), look))

    def rounds_done(self):
        return len(self.rounds)

    def begin(self):
        count_calls(self)
        progress(f"{self.label:>16}  calls counted", estimated_left(self, 0, -1))

    def run_to(self, look):
        while len(self.rounds) < look:
            self.rounds.append(run_round(self, len(self.rounds)))

    def look(self):
        """Every goal still open looked at; true when none is."""
        for goal in GOALS:
            if goal.applies(self) and self.verdicts.get(goal.label, ("cannot tell",))[0] == "cannot tell":
                self.verdicts[goal.label] = verdict(goal, self)
        return all(self.verdicts[g.label][0] != "cannot tell" for g in GOALS if g.applies(self))


trees = ([Tree("wide", n) for n in sizes] + ([Tree("names", names)] if names > 0 else [])
         + [Tree("deep", n) for n in chains])
for tree in trees:
    tree.methods = [m.key for m in METHOD_ROWS if m.where(tree)]


class Goal:
    def __init__(self, label, numerator, denominator, applies, limit):
        self.label, self.numerator, self.denominator, self.applies, self.limit = (
            label, numerator, denominator, applies, limit)


GOALS = [
    Goal("the walk / path walk, flat trees", "walk", "paths", lambda t: t.flat, 1.10),
    Goal("the walk / path walk, chain of 500", "walk", "paths", lambda t: t.kind == "deep" and t.files == 500, 0.75),
    Goal("the walk / floor, flat trees", "walk", "floor", lambda t: t.flat, 1.15),
    Goal("as Wine / as Windows runs it", "walk-wine", "walk", name_checked_trees, 2.2),
]
# The trees each goal is judged on, for the confidence each of its looks is held to.
def goal_trees(goal):
    return [t for t in trees if goal.applies(t)]


# Ratios shown beside the goals: against the host's limit, against cmd.
SHOWN = [("walk-wine", "paths"), ("walk", "rm"), ("floor", "rm"), ("walk", "cmd")]



def wine(*args, check=True):
    result = subprocess.run([wine_run, *args], cwd=bin_dir, capture_output=True, text=True)
    if result.returncode != 0 and check:
        sys.exit(f"bench: {' '.join(args)} failed ({result.returncode}): {result.stderr[-500:]}")
    return result


def remove_host_tree(path):
    # rm, not shutil.rmtree: that recurses once a level, past Python's limit on the deep chain.
    subprocess.run(["rm", "-rf", path], check=True)


def clock(seconds):
    seconds = max(0, int(seconds))
    return f"{seconds // 60}:{seconds % 60:02d}"


# --- What a measurement costs, for the estimate of the time left ----------
# Seconds a measurement, with the making of its tree, as measured on the
# machine this was written on; scaled by what this run has measured so far.
def prior_seconds(method, tree):
    n = tree.files
    # A method without a figure of its own: as the walk.
    if tree.kind == "deep":
        per = {"paths": 2.8e-5, "floor": 4e-5, "cmd": 2.8e-5, "rm": 0}.get(method, 2e-5)
        return 0.5 + per * n * n
    per = {"paths": 2.4e-4, "floor": 2.3e-4, "cmd": 6e-4, "rm": 2e-5, "walk-wine": 5e-4}.get(method, 2.5e-4)
    return 0.2 + (1.0 if method == "remover" else 0) + (per + 6e-5) * n


spent = {}  # (method, tree label): [seconds a measurement]
against_prior = []  # measured / prior, every measurement so far


def note_spent(method, tree, seconds):
    spent.setdefault((method, tree.label), []).append(seconds)
    against_prior.append(seconds / prior_seconds(method, tree))


def expected_seconds(method, tree):
    done = spent.get((method, tree.label))
    if done:
        return statistics.mean(done)
    return prior_seconds(method, tree) * (statistics.median(against_prior) if against_prior else 1.0)


def round_seconds(tree, index):
    return sum(expected_seconds(m, tree) for m in methods_in_round(tree, index))


def count_seconds(tree):
    # Each counted method once, with its listing beforehand (about a floor's run).
    return sum(expected_seconds(m, tree) for m in COUNTED) + expected_seconds("floor", tree)


start_round_seconds = [1.5]  # a round of starts, as last measured


def starts_seconds(rounds):
    return 1.0 + start_round_seconds[0] * rounds


def fewest_left():
    """What the parts not yet begun need at least, and the summary."""
    return sum(part.fewest_seconds() for part in parts if not part.begun) + MARGIN


measurements = [0]


def progress(text, left_seconds):
    measurements[0] += 1
    elapsed = time.monotonic() - began
    print(f"  [{clock(elapsed)}] {text:52} {clock(left_seconds)} left at the fewest rounds, "
          f"at most {clock(deadline - time.monotonic())}", flush=True)


def estimated_left(tree, rounds_done, method_index):
    left = sum(expected_seconds(m, tree) for m in methods_in_round(tree, rounds_done)[method_index + 1:])
    left += sum(round_seconds(tree, r) for r in range(rounds_done + 1, max(tree.min_rounds, rounds_done + 1)))
    return left + fewest_left()


# --- The measurements -----------------------------------------------------
def methods_in_round(tree, index):
    """Every method of the tree for this round, in an order that turns by one each round."""
    limit = 1 if tree.files >= 100000 else extra_rounds
    order = [m for m in tree.methods if m != "cmd" or index < limit]
    turn = index % len(order)
    return order[turn:] + order[:turn]


left_in_place = {}


def host_tree(method):
    return os.path.join(scratch, method)


def windows_tree(method):
    return f"T:\\bench\\{method}"


def judge(method, tree, micros):
    """The time, or nan where the method left its tree (which goes then)."""
    # The walks, the floor and the remover must take every tree whole, in every
    # round, and say so.
    if method in WHOLE and (micros != micros or os.path.exists(host_tree(method))):
        sys.exit(f"bench: {METHODS[method]} left the tree of {tree.label} in place"
                 + ("" if os.path.exists(host_tree(method)) else " (or said so)"))
    if not os.path.exists(host_tree(method)):
        return micros
    # cmd stops at paths of MAX_PATH; the old walk was seen to leave a chain.
    left_in_place[(method, tree.label)] = left_in_place.get((method, tree.label), 0) + 1
    remove_host_tree(host_tree(method))
    return float("nan")


def delete_alone(method, tree):
    if method == "rm":
        start = time.perf_counter()
        subprocess.run(["rm", "-rf", host_tree(method)], check=True)
        micros = (time.perf_counter() - start) * 1e6
    elif method == "cmd":
        micros = float(wine("tree_bench.exe", "command", f"cmd /c rmdir /s /q {windows_tree(method)}").stdout)
    else:
        micros = float(wine("tree_bench.exe", "remover", windows_tree(method)).stdout)
    return judge(method, tree, micros)


def delete_in_process(methods, tree):
    args = [a for m in methods for a in (m, windows_tree(m))]
    result = wine("tree_bench.exe", *args, check=False)
    times = dict(line.split(",") for line in result.stdout.split())
    return {m: judge(m, tree, float(times[m]) if times.get(m, "failed") != "failed" else float("nan"))
            for m in methods}


def run_round(tree, index):
    """One round: a tree for every method made first, then every method in
    this round's order; the in-process ones that follow each other in one call."""
    order = methods_in_round(tree, index)
    remove_host_tree(scratch)
    made = time.monotonic()
    for method in order:
        make_tree(host_tree(method), tree.files, tree.kind)
    making = (time.monotonic() - made) / len(order)
    groups = []
    for method in order:
        if groups and method in IN_PROCESS and groups[-1][0] in IN_PROCESS:
            groups[-1].append(method)
        else:
            groups.append([method])
    values = {}
    done = 0
    for group in groups:
        start = time.monotonic()
        values.update(delete_in_process(group, tree) if group[0] in IN_PROCESS else {group[0]: delete_alone(group[0], tree)})
        share = (time.monotonic() - start) / len(group)
        for method in group:
            note_spent(method, tree, share + making)
            progress(f"{tree.label:>16}  {method:8} round {index + 1:2}: {values[method] / 1e3:9.1f} ms",
                     estimated_left(tree, index, done))
            done += 1
    return values


def count_calls(tree):
    for method in COUNTED:
        remove_host_tree(scratch)
        make_tree(host_tree(method), tree.files, tree.kind)
        result = wine("tree_count.exe", method, windows_tree(method))
        lines = result.stdout.split("\n")
        head = lines[0].split()
        counts = {}
        for line in lines[1:]:
            words = line.split()
            if len(words) == 3:
                counts[(words[0], words[1])] = int(words[2])
        tree.counts[method] = (int(head[1]), int(head[3]), counts)
        if os.path.exists(host_tree(method)):
            sys.exit(f"bench: the counted {METHODS[method]} left the tree of {tree.label} in place")


# --- The budget ------------------------------------------------------------
# The parts (each tree, then the starts) share the budget in two passes.
# First, in order: every part has the rounds of its first look; the time beyond
# every part's fewest is shared alike among this part, the parts still to come
# and those already waiting, and a part whose next stretch of rounds to a look
# would, by the estimate, end past its share waits. Then the time that the
# parts which decided early did not use goes to those waiting: the cheapest
# next stretch the time left holds, one stretch and its look at a time, until
# none waits or none fits. Only then is a part still open "cannot tell
# (budget)": what is left of the whole budget would not hold its rounds to its
# next look. Open after every look, the last at its round cap, it is "cannot
# tell (noise)". A part that waits is looked at later, never at other rounds:
# its looks stay those planned before its first round, and a run cut short by
# the budget can only lose a verdict the planned looks would give, never give
# another, so the error rate test-stopping-rule.py shows holds.
# test-budget.py runs share_budget on simulated timings.
MARGIN = 5  # seconds kept for the summary


def next_look(part):
    return next(look for look in part.looks if look > part.rounds_done())


def stretch(part, fits):
    """The rounds to a part's next look and that look, when fits(their
    estimated seconds) or it has no rounds yet. "done" when it decided or made
    its last look, "open" when it has more, "waits" when the stretch did not fit."""
    look = next_look(part)
    if part.rounds_done() and not fits(part.seconds_to(look)):
        return "waits"
    part.run_to(look)
    return "done" if part.look() or look == part.looks[-1] else "open"


def share_budget(parts, now, deadline, say=print):
    """Runs every part within the budget that ends at deadline (now() the
    clock); a part has fewest_seconds(), seconds_to(look), rounds_done(),
    begin(), run_to(look), look() (true when all its goals are decided),
    looks, label, begun and stopped."""
    waiting = []
    for index, part in enumerate(parts):
        part.begun = True
        part.begin()
        own = part.seconds_to(part.looks[0])
        spare = max(0.0, deadline - now() - own - sum(p.fewest_seconds() for p in parts[index + 1:]) - MARGIN)
        until = now() + own + spare / (len(parts) - index + len(waiting))
        while (state := stretch(part, lambda seconds: now() + seconds <= until)) == "open":
            pass
        if state == "waits":
            say(f"  {part.label}: no rounds {part.rounds_done() + 1} to {next_look(part)} now, its share of the "
                "budget would not hold them; back to it when the others are done", flush=True)
            waiting.append(part)
    while True:
        fitting = [p for p in waiting if now() + p.seconds_to(next_look(p)) + MARGIN <= deadline]
        if not fitting:
            break
        part = min(fitting, key=lambda p: p.seconds_to(next_look(p)))
        say(f"  {part.label}: rounds {part.rounds_done() + 1} to {next_look(part)} in the time the others left",
            flush=True)
        if stretch(part, lambda seconds: True) == "done":
            waiting.remove(part)
    for part in waiting:
        part.stopped = "budget"
        say(f"  {part.label}: no rounds {part.rounds_done() + 1} to {next_look(part)}: they would take about "
            f"{clock(part.seconds_to(next_look(part)))}, {clock(deadline - now())} of the budget is left", flush=True)


# --- Intervals and the stopping rule ---------------------------------------
# Each goal is looked at only after rounds planned before the first one, and
# every look is held to a confidence widened for the number of looks and for
# the trees the goal is judged on (Bonferroni: a goal of T trees and K looks a
# tree takes each look at 1 - 0.05 / (K T)). Whatever the looks find, a wrong
# verdict on the goal, over all its trees, then has at most 5% chance:
# tests/bench/test-stopping-rule.py simulates it with the true median at the goal.
ALPHA = 1 - CONFIDENCE


def binomial_below(n, k):
    """P(X <= k) for X ~ Binomial(n, 1/2)."""
    return sum(math.comb(n, i) for i in range(k + 1)) / 2 ** n


def median_interval(values, confidence=CONFIDENCE):
    """The median, a distribution-free interval for it from order statistics
    [x(k), x(n+1-k)], and the confidence that interval has exactly:
    1 - 2 P(Binomial(n, 1/2) <= k - 1). The narrowest with at least the
    confidence asked (95% unless said); with too few values none has it, and
    [min, max] is given with its own (93.8% at 5 values)."""
    values = sorted(v for v in values if v == v)
    n = len(values)
    if n == 0:
        return float("nan"), float("nan"), float("nan"), 0.0
    k, achieved = interval_rank(n, confidence)
    return statistics.median(values), values[k - 1], values[n - k], achieved


@functools.lru_cache(maxsize=None)
def interval_rank(n, confidence):
    """k of the narrowest [x(k), x(n+1-k)] with the confidence, and the confidence it has."""
    k = 1
    while k + 1 <= (n + 1) // 2 and 1 - 2 * binomial_below(n, k) >= confidence:
        k += 1
    return k, 1 - 2 * binomial_below(n, k - 1)


def fewest_values_for(confidence):
    """The fewest values whose widest interval, [min, max], has the confidence."""
    n = 1
    while 1 - 2 * binomial_below(n, 0) < confidence:
        n += 1
    return n


def doubling(first, most):
    looks = [first]
    while looks[-1] * 2 < most:
        looks.append(looks[-1] * 2)
    if looks[-1] < most:
        looks.append(most)
    return looks


def planned_looks(fewest, most, goal_trees_count):
    """The rounds after which a part's goals are looked at, and the confidence
    of a look of a goal judged on goal_trees_count trees: the first look where
    an interval can decide at that confidence (fewest at least), then each at
    twice the rounds of the last, the last at most."""
    looks = doubling(fewest, max(fewest, most))
    while True:
        confidence = look_confidence(len(looks), goal_trees_count)
        first = max(fewest, fewest_values_for(confidence))
        again = doubling(first, max(first, most))
        if len(again) == len(looks):
            return again, confidence
        looks = again


def look_confidence(looks, goal_trees_count):
    return 1 - ALPHA / (looks * goal_trees_count)


def decide(values, limit, confidence):
    """One look: met when the interval at the confidence lies wholly at or
    below the limit, not met when wholly above it."""
    m, low, high, achieved = median_interval(values, confidence)
    if not values:
        word = "not measured"
    elif achieved >= confidence and high <= limit:
        word = "met"
    elif achieved >= confidence and low > limit:
        word = "not met"
    else:
        word = "cannot tell"
    return word, m, low, high, achieved, len(values)


def joint_verdict(words, stopped):
    """A goal over all its trees: met when met on every one, not met when not
    met on one; otherwise it cannot tell, for the budget when what was left
    of it would not hold a tree's rounds to its next look (share_budget),
    else for the noise: every look made, the last at the round cap."""
    if "not met" in words:
        return "not met"
    if all(w == "met" for w in words):
        return "met"
    if any(w == "cannot tell" and stop == "budget" for w, stop in zip(words, stopped)):
        return "cannot tell (budget)"
    return "cannot tell (noise)"


def sequential_verdict(draw, looks, limit, confidence):
    """The rule on one tree: draw(n) gives the first n per-round ratios; the
    first look that decides is the verdict, else the last look's."""
    result = None
    for look in looks:
        result = decide(draw(look), limit, confidence)
        if result[0] != "cannot tell":
            break
    return result


def ratios(tree, numerator, denominator):
    return [r[numerator] / r[denominator] for r in tree.rounds
            if numerator in r and denominator in r and r[numerator] == r[numerator] and r[denominator] == r[denominator]]


def verdict(goal, tree):
    return decide(ratios(tree, goal.numerator, goal.denominator), goal.limit,
                  look_confidence(len(tree.looks), len(goal_trees(goal))))


def tree_word(goal, tree):
    """A goal's word on one tree, with why it could not tell."""
    word, *rest = tree.verdicts.get(goal.label) or verdict(goal, tree)
    if word == "cannot tell":
        word = f"cannot tell ({'budget' if tree.stopped == 'budget' else 'noise'})"
    return word, *rest


# Each tree's looks, decided before any round: held to its strictest goal.
for tree in trees:
    judged_on = [len(goal_trees(g)) for g in GOALS if g.applies(tree)]
    tree.looks = planned_looks(tree.min_rounds, tree.max_rounds, max(judged_on, default=1))[0]
    tree.min_rounds = tree.looks[0]


def interval_text(m, low, high, confidence, n):
    return f"{m:6.3f} [{low:.3f}, {high:.3f}] {confidence * 100:5.1f}%, {n:3} rounds"


# --- Starts ------------------------------------------------------------------
START_WAYS = [("direct", "directly"), ("launcher", "through a bare launcher"), ("starter", "through the starter"),
              ("cmd", "through cmd setting classpath"), ("launcher-10000", "bare launcher, 10,000-unit cp"),
              ("starter-10000", "the starter, 10,000-unit cp")]
START_GOALS = [("starter", "launcher", "previous class path 100 units"),
               ("starter-10000", "launcher-10000", "previous class path 10,000 units")]
START_LIMIT = 1.03


def start_looks():
    return planned_looks(start_rounds, start_max_rounds, 1)


def start_verdict(rounds, numerator, denominator):
    values = [r[numerator] / r[denominator] for r in rounds if numerator in r and denominator in r]
    return decide(values, START_LIMIT, start_looks()[1])


class Starts:
    """The starts as a part of the budget: in batches of 20 rounds at most, up
    to each planned look, where every goal still open is looked at."""

    label = "starts"

    def __init__(self):
        self.rounds = []
        self.decided = {}  # goal label: the verdict of the look that decided it, or of the last one
        self.looks = start_looks()[0]
        self.stopped = "looks"
        self.begun = False

    def fewest_seconds(self):
        return self.seconds_to(self.looks[0])

    def seconds_to(self, look):
        return starts_seconds(look - len(self.rounds))

    def rounds_done(self):
        return len(self.rounds)

    def begin(self):
        remove_host_tree(scratch)

    def run_to(self, look):
        while len(self.rounds) < look:
            batch = min(20, look - len(self.rounds))
            first = len(self.rounds)
            began_batch = time.monotonic()
            result = wine("start_bench.exe", str(batch), str(first))
            start_round_seconds[0] = (time.monotonic() - began_batch) / batch
            by_round = {}
            for line in result.stdout.split():
                index, way, micros = line.split(",")
                by_round.setdefault(int(index), {})[way] = float(micros)
            self.rounds.extend(by_round[i] for i in sorted(by_round))
            progress(f"starts: {len(self.rounds)} rounds", starts_seconds(max(0, start_rounds - len(self.rounds))))

    def look(self):
        for numerator, denominator, label in START_GOALS:
            if self.decided.get(label, ("cannot tell",))[0] == "cannot tell":
                self.decided[label] = start_verdict(self.rounds, numerator, denominator)
        words = [self.decided[label][0] for _, _, label in START_GOALS]
        progress(f"starts: {len(self.rounds)} rounds looked at ({', '.join(words)})", 0)
        return "cannot tell" not in words

    def verdicts(self):
        """Per goal its verdict, with why it could not tell."""
        return {label: (f"cannot tell ({'budget' if self.stopped == 'budget' else 'noise'})",) + tuple(result[1:])
                if result[0] == "cannot tell" else result for label, result in self.decided.items()}


# Every part of the budget, in the order of its first pass.
starts = Starts()
parts = trees + [starts]


# --- The run ---------------------------------------------------------------
def main():
    global build, out, bin_dir, wine_run, scratch, began, deadline
    build, out = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    bin_dir = os.path.join(build, "bin")
    wine_run = os.path.join(build, "wine-run")
    scratch = os.path.join(build, "scratch", "bench")
    began = time.monotonic()
    deadline = began + budget
    os.makedirs(out, exist_ok=True)
    subprocess.run([os.path.join(build, "wine-prefix"), "ensure"], check=True)
    plan = fewest_left()
    print(f"bench: {', '.join(t.label for t in trees)}; about {clock(plan)} at the fewest rounds, "
          f"budget {clock(budget)}", flush=True)
    share_budget(parts, time.monotonic, deadline)
    remove_host_tree(scratch)
    summarize(starts.rounds, starts.verdicts())
    print(f"\nbench: {measurements[0]} measurements in {clock(time.monotonic() - began)}")


def us(value):
    return "" if value != value else round(value)


def summarize(starts, start_verdicts):
    rows = []
    print("\nTree deletion under Wine (medians of each method's rounds)")
    print(f"  {'tree':>16}  {'method':32} {'rounds':>6} {'ms':>10} {'us/file':>9}")
    for tree in trees:
        for method in tree.methods:
            values = [r[method] for r in tree.rounds if method in r and r[method] == r[method]]
            m = statistics.median(values) if values else float("nan")
            print(f"  {tree.label:>16}  {METHODS[method]:32} {len(values):>6} {m / 1e3:10.1f} {m / tree.files:9.1f}")
            rows.append(["tree deletion", METHODS[method], tree.label, len(values), us(m), "", "", ""])
    for (method, label), count in sorted(left_in_place.items()):
        print(f"  {METHODS[method]} left the tree of {label} in place in {count} rounds")

    print(f"\nPer-round ratios: median [interval] its confidence, rounds")
    for tree in trees:
        for numerator, denominator in [(g.numerator, g.denominator) for g in GOALS if g.applies(tree)] + SHOWN:
            values = ratios(tree, numerator, denominator)
            if not values:
                continue
            m, low, high, confidence = median_interval(values)
            print(f"  {tree.label:>16}  {numerator:10} / {denominator:6} {interval_text(m, low, high, confidence, len(values))}")
            rows.append(["tree ratio", f"{numerator} / {denominator}", tree.label, len(values), round(m, 4),
                         round(low, 4), round(high, 4), round(confidence, 4)])
        if "remover" in tree.methods:
            # Under Wine the remover walks as Wine runs it: its extra is taken
            # against that walk; the one against the walk as Windows runs it is kept beside.
            for walk, what in (("walk-wine", "the walk as Wine runs it, as the remover walks here"),
                               ("walk", "the walk as Windows runs it")):
                extra = [r["remover"] - r[walk] for r in tree.rounds if "remover" in r and walk in r]
                if not extra:
                    continue
                m, low, high, confidence = median_interval(extra)
                print(f"  {tree.label:>16}  the remover from Yes to its closing box costs {m / 1e3:.0f} ms more than "
                      f"{what} [{low / 1e3:.0f}, {high / 1e3:.0f}] {confidence * 100:.1f}%, {len(extra)} rounds")
                rows.append(["remover extra", f"remover - {walk}", tree.label, len(extra), us(m), us(low), us(high),
                             round(confidence, 4)])

    print("\nCalls per file and per folder (counted in-process on each tree; failed calls count)")
    kinds = ["opens", "delete-on-close", "queries", "listings", "dispositions", "closes", "other"]
    print(f"  {'tree':>16}  {'method':10} {'on':7} " + " ".join(f"{k[:12]:>12}" for k in kinds) + f" {'all':>7}")
    for tree in trees:
        for method, (files, folders, counts) in tree.counts.items():
            for obj, number in (("files", files), ("folders", folders)):
                each = [counts.get((obj, k), 0) / number for k in kinds]
                total = sum(each) - each[1]  # delete-on-close opens are opens
                print(f"  {tree.label:>16}  {method:10} {obj:7} " + " ".join(f"{v:12.3f}" for v in each)
                      + f" {total:7.3f}")
                rows.append(["calls", f"{method} per {obj[:-1]}", tree.label, number, round(total, 4), "", "", ""])

    print("\nGoals (each over all its trees at 95%: every look of a tree held to 1 - 5% / (looks x trees))")
    for goal in GOALS:
        judged = goal_trees(goal)
        if not judged:
            continue
        decided = [(tree, tree_word(goal, tree)) for tree in judged]
        overall = joint_verdict([v[0].split(" (")[0] for _, v in decided], [t.stopped for t in judged])
        print(f"  {goal.label} <= {goal.limit:.2f}: {overall}")
        for tree, (word, m, low, high, confidence, n) in decided:
            looks = "/".join(str(look) for look in tree.looks)
            word = f"{word} at {n} rounds" if word.startswith("cannot tell") else word
            print(f"    {tree.label:>16}  {interval_text(m, low, high, confidence, n)}  {word} (looks at {looks})")
            rows.append(["goal", f"{goal.label} <= {goal.limit}", tree.label, n, round(m, 4), round(low, 4),
                         round(high, 4), word])
        rows.append(["goal", f"{goal.label} <= {goal.limit}", "all its trees", len(judged), "", "", "", overall])
    def per(tree, method, obj):
        files, folders, counts = tree.counts[method]
        return sum(v for (o, k), v in counts.items() if o == obj and k != "delete-on-close") / (
            files if obj == "files" else folders)

    for obj in ("files", "folders"):
        shown = [f"{t.label}: " + " / ".join(f"{per(t, m, obj):.3f}" for m in COUNTED) for t in trees
                 if all(m in t.counts for m in COUNTED)]
        print(f"  calls per {obj[:-1]}, {' / '.join(COUNTED)}: " + "; ".join(shown))
    # The walk as Windows runs it makes the floor's calls on files.
    on_files = [(t, per(t, "walk", "files"), per(t, "floor", "files")) for t in trees
                if "walk" in t.counts and "floor" in t.counts]
    word = "met" if all(walk <= floor for _, walk, floor in on_files) else "not met on " + ", ".join(
        t.label for t, walk, floor in on_files if walk > floor)
    print(f"  calls per file, the walk as Windows runs it at the floor's count: {word}")
    rows.append(["goal", "calls per file, the walk <= the floor", "", len(on_files), "", "", "", word])

    print("\nStarting a program that does nothing, until it runs (medians; the order turns each round)")
    direct = statistics.median(r["direct"] for r in starts)
    for way, label in START_WAYS:
        m = statistics.median(r[way] for r in starts)
        added = m - direct
        rows.append(["start", label, "", len(starts), us(m), "", "", ""])
        print(f"  {label:32} {m / 1e3:8.1f} ms   adds {added / 1e3:7.1f} ms = {added / direct:5.2f} x one start")
    for numerator, denominator, label in START_GOALS:
        word, m, low, high, confidence, n = start_verdicts[label]
        word = f"{word} at {n} rounds" if word.startswith("cannot tell") else word
        print(f"  the starter / bare launcher, {label} <= {START_LIMIT}: {interval_text(m, low, high, confidence, n)}"
              f"  {word}")
        rows.append(["goal", f"starter / launcher, {label} <= {START_LIMIT}", "", n, round(m, 4), round(low, 4),
                     round(high, 4), word])

    print("\nSizes")
    caps = {f"{name}.exe": cap for name, cap in __import__("size_caps").read().items() if name != "setup"}
    # The smaller size the remover is meant to come down to; the cap holds it where it is.
    goals = {"remover.exe": 20480}
    # The caps and the goal hold each program without its string tables, as the artifacts tests
    # measure it; the whole file is printed beside.
    measure = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "artifacts",
                           "size-without-string-tables.sh")
    for name in ("starter.exe", "remover.exe", "empty_gui.exe"):
        size, whole = (int(word) for word in subprocess.run([measure, os.path.join(bin_dir, name)],
                                                             capture_output=True, text=True,
                                                             check=True).stdout.split())
        cap = caps.get(name)
        note = f" ({whole} with its string tables)" if whole != size else ""
        note += f"  cap {cap}: {'within' if size <= cap else 'OVER'}" if cap else ""
        goal = goals.get(name)
        if goal:
            word = "met" if size <= goal else "not met"
            note += f"; goal {goal}: {word}"
            rows.append(["goal", f"{name} <= {goal}", "", "", size, "", "", word])
        print(f"  {name:28} {size:>8} bytes{note}")
        rows.append(["size", name, "", "", size, "", cap or "", ""])
    for name in ("starter.exe", "remover.exe"):
        for kind, what in ((16, "version resource"), (14, "icon group"), (3, "icon images")):
            listing = subprocess.run(["wrestool", "-l", f"--type={kind}", os.path.join(bin_dir, name)],
                                     capture_output=True, text=True, check=True).stdout
            size = sum(int(word.split("=")[1].rstrip("]")) for line in listing.splitlines() for word in line.split()
                       if word.startswith("size="))
            print(f"  {name + ' ' + what:28} {size:>8} bytes")
            rows.append(["size", f"{name} {what}", "", "", size, "", "", ""])
    stripped = os.path.join(out, "empty_gui-stripped.exe")
    shutil.copy(os.path.join(bin_dir, "empty_gui.exe"), stripped)
    subprocess.run(["i686-w64-mingw32-strip", stripped], check=True)
    print(f"  {'empty_gui.exe (stripped)':28} {os.path.getsize(stripped):>8} bytes")
    rows.append(["size", "empty_gui.exe (stripped)", "", "", os.path.getsize(stripped), "", "", ""])
    os.remove(stripped)

    with open(os.path.join(out, "raw.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["section", "what", "tree", "round", "microseconds"])
        for tree in trees:
            for index, values in enumerate(tree.rounds):
                writer.writerows(["tree deletion", m, tree.label, index, us(v)] for m, v in values.items())
        for index, values in enumerate(starts):
            writer.writerows(["start", way, "", index, us(v)] for way, v in values.items())
    with open(os.path.join(out, "results.csv"), "w", newline="") as f:
        writer = csv.writer(f)
        writer.writerow(["section", "what", "tree", "rounds_or_count", "median_us_ratio_or_bytes", "low", "high",
                         "confidence_cap_or_verdict"])
        writer.writerows(rows)
    plot()


def plot():
    if shutil.which("gnuplot") is None:
        print("bench: gnuplot not found, no plot")
        return
    data = os.path.join(out, "tree.dat")
    shown = [m for m in METHODS if any(m in t.methods for t in trees if t.kind == "wide")]
    with open(data, "w") as f:
        for method in shown:
            f.write(f'"{METHODS[method]}"\n')
            for tree in trees:
                values = [r[method] for r in tree.rounds if method in r and r[method] == r[method]]
                if tree.kind == "wide" and values:
                    f.write(f"{tree.files} {statistics.median(values) / 1e3}\n")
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
plot for [i=0:{len(shown) - 1}] '{data}' index i using 1:2 with linespoints title columnheader(1)
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)
    print(f"\nplot: {os.path.join(out, 'tree-deletion.png')}")


# fixed_cost_bench.py imports this file for its interval.
if __name__ == "__main__":
    main()
