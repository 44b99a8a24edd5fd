#!/usr/bin/python3
"""Peer of vxengine_swlda_bench.cpp: a plain statsmodels stepwise loop.

Makes the same data as the benchmark (3000 trials x 384 features from the same
64-bit generator, ten informative features), runs forward/backward stepwise
OLS with p enter 0.05 and p remove 0.1, and prints the seconds it took and the
selected features: "<seconds> <f1> <f2> ...".
"""
import sys
import time

import numpy as np
import statsmodels.api as sm
from scipy import stats

N, P, SEED = 3000, 384, 7
INFORMATIVE = [3, 40, 77, 101, 150, 199, 230, 288, 333, 380]
M64 = (1 << 64) - 1


def data():
    s = SEED
    vals = np.empty(N * (P + 1))
    for i in range(N * (P + 1)):
        s = (s * 6364136223846793005 + 1442695040888963407) & M64
        vals[i] = (s >> 11) * 2.0 ** -53 * 2.0 - 1.0
    v = vals.reshape(N, P + 1)
    x = v[:, :P]
    score = x[:, INFORMATIVE].sum(axis=1) * 0.3 + 0.6 * v[:, P]
    return x, np.where(score > 0, 1.0, -1.0)


def stepwise(x, y, max_iter=300):
    sel, prev = [], -1
    for _ in range(max_iter + 1):
        k = len(sel)
        df = N - (k + 1)
        a = np.column_stack([np.ones(N), x[:, sorted(sel)]])
        fit = sm.OLS(y, a).fit()
        p = np.full(P, np.nan)
        for i, j in enumerate(sorted(sel)):
            p[j] = fit.pvalues[i + 1]
        for j in range(P):
            if j not in sel:
                f = sm.OLS(y, np.column_stack([a, x[:, j]])).fit()
                p[j] = 2 * stats.t.sf(abs(f.tvalues[-1]), df)
        out = [j for j in range(P) if j not in sel and p[j] < 0.05]
        nxt = min(out, key=lambda j: (p[j], j)) if out else -1
        if nxt < 0:
            rem = [j for j in sel if p[j] > 0.1]
            nxt = min(rem, key=lambda j: (-p[j], j)) if rem else -1
        if nxt == prev or nxt < 0:
            break
        sel = sel + [nxt] if nxt not in sel else [j for j in sel if j != nxt]
        prev = nxt
    return sorted(sel)


x, y = data()
t0 = time.perf_counter()
sel = stepwise(x, y)
print(time.perf_counter() - t0, *sel)
sys.stdout.flush()
