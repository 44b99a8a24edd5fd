#!/usr/bin/python3
"""numpy peers of speller_simulation_bench.cpp, on the same data, made by the
same formulas: logical symbols 0 .. 29 (29 the undo symbol), prior counts 900
on the diagonal and (7 r + 13 c) % 9 + 1 elsewhere (31 columns, the last the
abstentions).

  walk     the simulated speller user over 10^6 asked symbols (i * 7919) % 29;
           cursor and pending symbols as a stack, the typed symbols as a list.
  shuffle  1000 ShuffleSearch candidates: 60 equally likely semantic
           symbols over the 29 coding symbols (codewords of length 2), the
           table shuffled, then the expected selections per semantic symbol
           with the matrix rows weighted by the coding's use of them (the
           matrix's terms worked out once).
Prints the seconds of the work (setup left out) as its last line."""
import sys
import time

import numpy as np

K = 30
UNDO = 29
ABST = 30


def prior():
    r = np.arange(K)[:, None]
    c = np.arange(K + 1)[None, :]
    m = (7 * r + 13 * c) % 9 + 1
    m[np.arange(K), np.arange(K)] = 900
    return m.astype(float)


def walk(asked, m, rng):
    cum = np.cumsum(m, axis=1) / m.sum(axis=1, keepdims=True)
    x = rng.integers(0, 1000000, size=3 * len(asked)) / 1e6
    # The column of every draw for every row, looked up once.
    cols = np.stack([np.searchsorted(cum[r], x, side="right") for r in range(K)])
    post = np.zeros((K, K + 1), dtype=np.int64)
    typed = []
    pending = list(reversed(asked))  # the cursor is the last element
    d = 0
    limit = 100 * len(asked)
    while pending and len(typed) + len(pending) < limit:
        s = pending[-1]
        j = int(cols[s, d])
        d += 1
        k = j if j < K else ABST
        post[s, k] += 1
        if k == s:
            typed.append(pending.pop())
        elif k == ABST:
            typed.append(ABST)
        elif k == UNDO:
            u = o = 0
            cancelled = None
            for p in range(len(typed) - 1, -1, -1):
                t = typed[p]
                if t == UNDO:
                    u += 1
                elif t != ABST:
                    o += 1
                if o > u:
                    cancelled = t
                    break
            typed.append(UNDO)
            if cancelled is not None:
                pending.append(cancelled)
        else:
            typed.append(k)
            pending.append(UNDO)
    return post, len(typed) + len(pending)


def walk_terms(m, undo):
    """E_U and, per row, E_s = a_s + b_s E (0 for the undo row)."""
    n = m.shape[0]
    p = m / m.sum(axis=1, keepdims=True)
    eu = 1.0 / (2 * p[undo, undo] + p[undo, n] - 1)
    rows = np.array([s for s in range(n) if s != undo])
    pss = p[rows, rows]
    q = p[rows, undo]
    w = np.maximum(1 - pss - p[rows, n] - q, 0)
    a = np.zeros(n)
    b = np.zeros(n)
    a[rows] = (1 + w * eu) / pss
    b[rows] = q / pss
    return a, b


def efficiency(use, a, b):
    """Semantic symbols per selection for the rows' use by a coding."""
    length = use.sum()
    return (1 - (use @ b) / length) / (use @ a)


def shuffle(m, rng, candidates=1000):
    a, b = walk_terms(m, UNDO)
    digits = np.arange(K - 1)
    table = np.array([[i, j] for i in digits for j in digits])
    weights = np.full(60 * 2, 1.0 / 60)
    best = 0.0
    for _ in range(candidates):
        table = table[rng.permutation(len(table))]
        coding = table[:60]
        use = np.bincount(coding.ravel(), weights=weights, minlength=K)
        eff = efficiency(use, a, b)
        if eff > best:
            best = eff
    return best, coding


def main():
    mode = sys.argv[1] if len(sys.argv) > 1 else "walk"
    if mode not in ("walk", "shuffle"):
        # Given the benchmark program: it runs this peer itself, beside its own loops.
        print("speller_simulation_bench runs this peer itself")
        return
    m = prior()
    rng = np.random.default_rng(1)
    if mode == "walk":
        asked = [(i * 7919) % 29 for i in range(1000000)]
        t = time.perf_counter()
        walk(asked, m, rng)
    else:
        t = time.perf_counter()
        shuffle(m, rng)
    print(time.perf_counter() - t)


if __name__ == "__main__":
    main()
