#!/usr/bin/python3
"""Reference for the speller simulation: the same walk written with numpy's
generator over the fixture of simulation_test.cpp (logical a b c d and the undo
U, the prior counts below, the asked symbols a b c d repeated 25000 times).
Writes the a posteriori counts (5 rows of 6) and the typed length to
simulation_numpy.txt; the test compares its own walk with a chi-square test."""
import os

import numpy as np

PRIOR = np.array([
    [80, 5, 3, 2, 4, 6],
    [4, 82, 5, 3, 3, 3],
    [3, 4, 78, 6, 4, 5],
    [2, 3, 4, 85, 3, 3],
    [2, 2, 2, 2, 88, 4],
], dtype=float)
UNDO, ABST = 4, 5


def walk(asked, prior, rng):
    cum = np.cumsum(prior, axis=1) / prior.sum(axis=1, keepdims=True)
    seq = list(asked)
    post = np.zeros(prior.shape, dtype=int)
    limit = 100 * len(seq)
    draws = rng.integers(0, 1000000, size=40 * len(seq)) / 1e6
    d = 0
    cur = 0
    while cur < len(seq) and len(seq) < limit:
        s = seq[cur]
        x = draws[d]
        d += 1
        j = int(np.searchsorted(cum[s], x, side="right"))
        k = j if j < prior.shape[0] else ABST
        post[s, k if k != ABST else prior.shape[1] - 1] += 1
        if k == s:
            cur += 1
        elif k == ABST:
            seq.insert(cur, ABST)
            cur += 1
        elif k == UNDO:
            u = o = 0
            cancelled = None
            for p in range(cur - 1, -1, -1):
                if seq[p] == UNDO:
                    u += 1
                elif seq[p] != ABST:
                    o += 1
                if o > u:
                    cancelled = seq[p]
                    break
            seq.insert(cur, UNDO)
            cur += 1
            if cancelled is not None:
                seq.insert(cur, cancelled)
        else:
            seq.insert(cur, k)
            seq.insert(cur + 1, UNDO)
            cur += 1
    return post, len(seq)


def main():
    asked = [0, 1, 2, 3] * 25000
    post, length = walk(asked, PRIOR, np.random.default_rng(2024))
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "simulation_numpy.txt")
    with open(out, "w") as f:
        f.write("# a posteriori counts of the numpy walk (rows a b c d U; columns a b c d U abstention)\n")
        for row in post:
            f.write(" ".join(str(v) for v in row) + "\n")
        f.write("length %d\n" % length)


if __name__ == "__main__":
    main()
