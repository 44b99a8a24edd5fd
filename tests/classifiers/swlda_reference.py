#!/usr/bin/python3
"""Stepwise regression reference for swlda_test.cpp, from statsmodels OLS.

The data come from the same 64-bit linear congruential generator as the test
(600 trials x 40 features, uniform in [-1, 1]; features 0, 5 and 12 carry the
label). Every step fits OLS on the selected features; a candidate's coefficient
and t come from OLS with it added, its p value uses the step's residual degrees
of freedom (as the trainer does). Output: one "step <k> <feature> <p>" line a
step, then "coef <feature> <b> <p>" for the final selection.
Run: /usr/bin/python3 swlda_reference.py > swlda_reference.txt
"""
import numpy as np
import statsmodels.api as sm
from scipy import stats

N, P, SEED = 600, 40, 2
P_ENTER, P_REMOVE = 0.05, 0.1
M64 = (1 << 64) - 1


def data():
    s = SEED
    vals = []
    for _ in range(N * (P + 1)):
        s = (s * 6364136223846793005 + 1442695040888963407) & M64
        vals.append((s >> 11) * 2.0 ** -53 * 2.0 - 1.0)
    v = np.array(vals).reshape(N, P + 1)
    x = v[:, :P]
    score = x[:, 0] + 0.8 * x[:, 5] - 0.7 * x[:, 12] + 0.6 * v[:, P]
    return x, np.where(score > 0, 1.0, -1.0)


def step(x, y, sel):
    k = len(sel)
    df = N - (k + 1)
    a = sm.add_constant(x[:, sel], has_constant="add") if sel else np.ones((N, 1))
    fit = sm.OLS(y, a).fit()
    b = np.zeros(P)
    p = np.full(P, np.nan)
    for i, j in enumerate(sel):
        b[j] = fit.params[i + 1]
        p[j] = fit.pvalues[i + 1]
    for j in range(P):
        if j in sel:
            continue
        f = sm.OLS(y, np.column_stack([a, x[:, j]])).fit()
        b[j] = f.params[-1]
        p[j] = 2 * stats.t.sf(abs(f.tvalues[-1]), df)
    return b, p


def main():
    x, y = data()
    sel, prev, steps = [], -1, 0
    while True:
        b, p = step(x, y, sorted(sel))
        out = [j for j in range(P) if j not in sel and p[j] < min(P_ENTER, 1.0)]
        nxt = min(out, key=lambda j: (p[j], j)) if out else -1
        if nxt < 0:
            rem = [j for j in sel if p[j] > max(P_REMOVE, 0)]
            nxt = min(rem, key=lambda j: (-p[j], j)) if rem else -1
        if nxt == prev or nxt < 0:
            break
        steps += 1
        print("step", steps, nxt, repr(p[nxt]))
        sel = sel + [nxt] if nxt not in sel else [j for j in sel if j != nxt]
        prev = nxt
    for j in sorted(sel):
        print("coef", j, repr(b[j]), repr(p[j]))


main()
