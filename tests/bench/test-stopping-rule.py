#!/usr/bin/env python3
"""The bench's stopping rule at the confidence it states, by simulation.

For every goal the bench judges (its trees, each with the looks planned for
it) and for the starts: with the true median of the per-round ratio exactly
at the goal, a verdict of "met" or "not met" over all the goal's trees is
wrong, and it may come in at most 5% of 2,000 simulated runs, under a
symmetric and a skewed noise of the size the bench sees (about 20%). Seeded,
so that a run decides the same way every time. Then the same rule must still
decide when the truth is well away from the goal, or a rule that never
decides would pass; and the rule the bench had before (a look after every
round at 95%) is shown to fail the first check, so that this test can.

test-stopping-rule.py [RUNS]
"""
import math
import os
import random
import sys

sys.argv[1:] = sys.argv[1:] or ["2000"]
RUNS = int(sys.argv[1])
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# The trees and looks of a default ./build bench, whatever the caller's settings.
for name in [n for n in os.environ if n.startswith("BENCH_")]:
    del os.environ[name]
import bench  # noqa: E402

NOISES = {
    # exp(N(0, 0.2)): median 1, about 20% either way.
    "symmetric": lambda rng: math.exp(rng.gauss(0.0, 0.2)),
    # exp(0.2 (E - ln 2)), E exponential: median 1, a long slow tail.
    "skewed": lambda rng: math.exp(0.2 * (rng.expovariate(1.0) - math.log(2))),
}


def shapes():
    """(name, limit, [(looks, confidence) a tree]) for each goal, and the starts."""
    for goal in bench.GOALS:
        judged = bench.goal_trees(goal)
        if judged:
            yield (goal.label, goal.limit,
                   [(t.looks, bench.look_confidence(len(t.looks), len(judged))) for t in judged])
    looks, confidence = bench.start_looks()
    yield ("the starter / bare launcher", bench.START_LIMIT, [(looks, confidence)])


def simulate(trees, limit, truth, noise, rng, rule):
    words = []
    for looks, confidence in trees:
        values = [truth * noise(rng) for _ in range(looks[-1])]
        words.append(rule(lambda n: values[:n], looks, limit, confidence)[0])
    return bench.joint_verdict(words, ["looks"] * len(trees))


def new_rule(draw, looks, limit, confidence):
    return bench.sequential_verdict(draw, looks, limit, confidence)


def old_rule(draw, looks, limit, confidence):
    # Every round from the first look on, each at 95%.
    return bench.sequential_verdict(draw, list(range(looks[0], looks[-1] + 1)), limit, bench.CONFIDENCE)


def rate(trees, limit, truth, noise, rule, seed, wanted, runs):
    rng = random.Random(seed)
    return sum(simulate(trees, limit, truth, noise, rng, rule) in wanted for _ in range(runs)) / runs


# Fewer runs where a rate is far from its bound: whether the rule still
# decides, and whether the rule before was wrong more often than 5%.
CHECK_RUNS = max(1, RUNS // 4)

failures = []
worst_old = 0.0
for seed, (name, limit, trees) in enumerate(shapes()):
    for noise_name, noise in NOISES.items():
        wrong = rate(trees, limit, limit, noise, new_rule, seed, ("met", "not met"), RUNS)
        # Well below and well above the goal: the rule must still tell.
        met = rate(trees, limit, limit * 0.75, noise, new_rule, seed, ("met",), CHECK_RUNS)
        not_met = rate(trees, limit, limit * 1.3, noise, new_rule, seed, ("not met",), CHECK_RUNS)
        line = (f"{name} <= {limit} ({len(trees)} trees, looks {'/'.join(str(l) for l in trees[0][0])}), "
                f"{noise_name}: at the goal {wrong:.1%} wrong of {RUNS}; 0.75 x the goal met {met:.1%}, "
                f"1.3 x not met {not_met:.1%}")
        if len(trees) > 1:
            old = rate(trees, limit, limit, noise, old_rule, seed, ("met", "not met"), CHECK_RUNS)
            worst_old = max(worst_old, old)
            line += f"; the rule before: {old:.1%} wrong"
        print(line, flush=True)
        if wrong > 0.05:
            failures.append(f"{name}, {noise_name}: {wrong:.1%} wrong verdicts at the goal, more than 5%")
        if met < 0.8 or not_met < 0.8:
            failures.append(f"{name}, {noise_name}: the rule decides too rarely away from the goal")
if worst_old <= 0.05:
    failures.append(f"the rule of a look after every round at 95% stayed within 5% ({worst_old:.1%}): "
                    "the simulation no longer shows what it is for")
for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
