#!/usr/bin/env python3
"""The bench's budget, shared by bench.share_budget, on simulated timings.

Parts that round on a simulated clock, with exact estimates, in the shapes a
default run has (a tree's looks 9/18/30, the starts' 40/80/...): the time a
part that decided early did not use goes to one still open; a part is left
"cannot tell (budget)" only when what is left of the whole budget would not
hold its rounds to its next look, and one open after its last look is "cannot
tell (noise)"; a part is looked at only at its planned looks, and the budget
is never overrun.

test-budget.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
for name in [n for n in os.environ if n.startswith("BENCH_")]:
    del os.environ[name]
import bench  # noqa: E402

TREE_LOOKS = [9, 18, 30]
START_LOOKS = [40, 80, 160, 320, 600]


class Clock:
    def __init__(self):
        self.seconds = 0.0

    def __call__(self):
        return self.seconds


class Part:
    """A measurement whose every round takes `each` seconds, that decides at
    the first look at or after `decides` rounds (None: never)."""

    def __init__(self, clock, label, looks, each, decides, counting=0.0):
        self.clock, self.label, self.looks, self.each, self.decides, self.counting = (
            clock, label, looks, each, decides, counting)
        self.rounds, self.looked, self.stopped, self.begun = 0, [], "looks", False

    def fewest_seconds(self):
        return self.counting + self.looks[0] * self.each

    def seconds_to(self, look):
        return (look - self.rounds) * self.each

    def rounds_done(self):
        return self.rounds

    def begin(self):
        self.clock.seconds += self.counting

    def run_to(self, look):
        assert look > self.rounds, f"{self.label}: asked for rounds to {look} with {self.rounds} done"
        self.clock.seconds += (look - self.rounds) * self.each
        self.rounds = look

    def look(self):
        self.looked.append(self.rounds)
        return self.decides is not None and self.rounds >= self.decides


def tree(clock, label, each, decides):
    return Part(clock, label, TREE_LOOKS, each, decides, counting=each)


def starts(clock):
    return Part(clock, "starts", START_LOOKS, 0.5, 40)


# (what it shows, budget in seconds, the parts in order, per part: its word
# and the rounds it ends with). The slow tree comes first, so that its first
# pass share is the smallest and only the time the others leave can finish it.
CASES = [
    ("the slow tree finishes in the time the fast ones left", 480,
     lambda c: [tree(c, "slow", 10, 30), tree(c, "fast", 2, 9), starts(c)],
     {"slow": ("met", 30), "fast": ("met", 9), "starts": ("met", 40)}),
    ("the slow tree has what is left, and the rest would not hold its last stretch", 300,
     lambda c: [tree(c, "slow", 10, 30), tree(c, "fast", 2, 9), starts(c)],
     {"slow": ("cannot tell (budget)", 18), "fast": ("met", 9), "starts": ("met", 40)}),
    ("open after its last look, made in the time the others left: noise, not budget", 480,
     lambda c: [tree(c, "slow", 10, None), tree(c, "fast", 2, 9), starts(c)],
     {"slow": ("cannot tell (noise)", 30), "fast": ("met", 9), "starts": ("met", 40)}),
    ("a cheaper waiting part has the time a costlier one before it cannot use", 600,
     lambda c: [tree(c, "costly", 20, 30), tree(c, "cheap", 8, 30), tree(c, "fast", 2, 9), starts(c)],
     {"costly": ("cannot tell (budget)", 9), "cheap": ("met", 30), "fast": ("met", 9), "starts": ("met", 40)}),
    ("the starts wait too, and finish in what the trees left", 400,
     lambda c: [tree(c, "fast", 2, 9), Part(c, "starts", START_LOOKS, 0.5, 320)],
     {"fast": ("met", 9), "starts": ("met", 320)}),
]


def word(part):
    decided = part.decides is not None and part.rounds >= part.decides
    return "met" if decided else bench.joint_verdict(["cannot tell"], [part.stopped])


failures = []
for what, budget, make, wanted in CASES:
    clock = Clock()
    parts = make(clock)
    said = []
    bench.share_budget(parts, clock, budget, say=lambda text, **_: said.append(text))
    got = {p.label: (word(p), p.rounds) for p in parts}
    print(f"{what} (budget {budget} s): {clock.seconds:.0f} s used; "
          + "; ".join(f"{label} {w} at {n} rounds" for label, (w, n) in got.items()), flush=True)
    if got != wanted:
        failures.append(f"{what}: ended {got}, not {wanted}")
    if clock.seconds > budget:
        failures.append(f"{what}: {clock.seconds:.0f} s used of a budget of {budget} s")
    for part in parts:
        if part.looked != part.looks[:len(part.looked)]:
            failures.append(f"{what}: {part.label} looked at after {part.looked} rounds, not at its planned "
                            f"looks {part.looks}")
        if part.stopped == "budget":
            left = budget - clock.seconds
            later = [look for look in part.looks if look > part.rounds]
            needed = part.seconds_to(later[0]) + bench.MARGIN if later else 0
            if not later:
                failures.append(f"{what}: {part.label} left for the budget after its last look")
            elif needed <= left:
                failures.append(f"{what}: {part.label} left for the budget with {left:.0f} s left, its next "
                                f"stretch needing {needed:.0f} s")
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
