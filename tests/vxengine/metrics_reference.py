#!/usr/bin/python3
"""Reference figures of two confusion matrices for metrics_test.cpp.

Kappa, mutual information and chi-square come from scikit-learn and scipy on
trial lists built from the counts; the two bit rates from a plain numpy model.
Run: /usr/bin/python3 metrics_reference.py > metrics_reference.txt
"""
import numpy as np
from scipy.stats import chi2
from sklearn.metrics import cohen_kappa_score, mutual_info_score

MATRICES = {
    "two": [[8, 1, 1], [2, 6, 2]],
    "five": [
        [20, 2, 1, 0, 1, 1],
        [3, 15, 2, 1, 0, 4],
        [0, 1, 18, 3, 2, 0],
        [1, 0, 4, 12, 6, 2],
        [2, 2, 0, 1, 17, 3],
    ],
}


def trials(c):
    asked, got = [], []
    for r, row in enumerate(c):
        for k, n in enumerate(row):
            asked += [r] * n
            got += [k] * n
    return np.array(asked), np.array(got)


def wolpaw(c):
    n = c.shape[0]
    p = np.trace(c[:, :n]) / c.sum()
    b = np.log2(n)
    if p > 0:
        b += p * np.log2(p)
    if p < 1:
        b += (1 - p) * np.log2((1 - p) / (n - 1))
    return b


def capacity(c):
    w = c / c.sum(axis=1, keepdims=True)
    px = np.full(w.shape[0], 1.0 / w.shape[0])
    for _ in range(200000):
        q = px @ w
        with np.errstate(divide="ignore", invalid="ignore"):
            d = np.where(w > 0, w * np.log2(w / q), 0.0).sum(axis=1)
        if d.max() - px @ d < 1e-13:
            break
        px = px * np.exp2(d)
        px /= px.sum()
    return px @ d


def chi_correct(correct, n_trials, n):
    e1 = n_trials / n
    e0 = n_trials - e1
    return (correct - e1) ** 2 / e1 + ((n_trials - correct) - e0) ** 2 / e0


for name, rows in MATRICES.items():
    c = np.array(rows, dtype=float)
    n = c.shape[0]
    asked, got = trials(rows)
    keep = got < n
    print(name, "kappa", repr(cohen_kappa_score(asked[keep], got[keep])))
    print(name, "mi", repr(mutual_info_score(asked, got) / np.log(2)))
    print(name, "wolpaw", repr(wolpaw(c)))
    print(name, "nykopp", repr(capacity(c)))
    total = chi_correct(np.trace(c[:, :n]), c.sum(), n)
    print(name, "chi2", repr(total))
    print(name, "p", repr(chi2.sf(total, 1)))
    for r in range(n):
        x = chi_correct(c[r, r], c[r].sum(), n)
        print(name, "chi2row%d" % r, repr(x))
        print(name, "prow%d" % r, repr(chi2.sf(x, 1)))


def esc_walk(c, undo, equiprobable):
    """Expected selections from a linear system over every symbol's cost."""
    p = c / c.sum(axis=1, keepdims=True)
    n = c.shape[0]
    ordinary = [s for s in range(n) if s != undo]
    pi = np.ones(n) if equiprobable else c.sum(axis=1)
    pi = np.array([pi[s] for s in ordinary])
    pi = pi / pi.sum()
    # Unknowns: E_U, E_s for every ordinary s, and their mean E.
    m = len(ordinary)
    a = np.zeros((m + 2, m + 2))
    rhs = np.zeros(m + 2)
    # E_U = 1 + a_U E_U + (1 - p_UU - a_U) 2 E_U
    a[0, 0] = 1 - p[undo, n] - 2 * (1 - p[undo, undo] - p[undo, n])
    rhs[0] = 1
    for i, s in enumerate(ordinary):
        q = p[s, undo]
        w = 1 - p[s, s] - p[s, n] - q
        # E_s = 1 + a_s E_s + w (E_U + E_s) + q (E + E_s)
        a[i + 1, i + 1] = 1 - p[s, n] - w - q
        a[i + 1, 0] = -w
        a[i + 1, m + 1] = -q
        rhs[i + 1] = 1
    a[m + 1, m + 1] = 1
    a[m + 1, 1:m + 1] = -pi
    return np.linalg.solve(a, rhs)[m + 1]


for name, rows in MATRICES.items():
    c = np.array(rows, dtype=float)
    undo = c.shape[0] - 1
    print(name, "esc_equi", repr(esc_walk(c, undo, True)))
    print(name, "esc_asked", repr(esc_walk(c, undo, False)))
