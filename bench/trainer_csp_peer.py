"""numpy/scipy peer of trainer_csp_bench: one CSP training on the benchmark's
trials (file of doubles: trials x channels x samples, then the labels).
Per-channel min-max scaling to [-1, 1], zero-mean scatter matrices of the
concatenated trials of each class, scipy.linalg.eigh of the composite matrix,
whitening, eigh of the whitened class-1 matrix, W = B' P with unit rows, the
filtered trials and the normalised log-variance features of the first and
last `order` filters. Prints the median seconds of three runs and the first
feature."""
import sys
import time

import numpy as np
import scipy.linalg


def train(trials, labels, order):
    lo = trials.min(axis=(0, 2))
    hi = trials.max(axis=(0, 2))
    x = (trials - lo[None, :, None]) * (2.0 / (hi - lo))[None, :, None] - 1.0
    scatter = []
    for group in (x[labels > 0], x[~(labels > 0)]):
        s = np.concatenate(list(group), axis=1)
        d = s - s.mean(axis=1, keepdims=True)
        scatter.append(d @ d.T)
    lam, v = scipy.linalg.eigh(scatter[0] + scatter[1])
    p = (v / np.sqrt(lam)).T
    _, b = scipy.linalg.eigh(p @ scatter[0] @ p.T)
    w = b.T @ p
    w /= np.sqrt((w * w).sum(axis=1, keepdims=True))
    filtered = np.matmul(w[None, :, :], x)
    var = filtered.var(axis=2, ddof=1)
    f = np.concatenate([var[:, :order], var[:, -order:]], axis=1)
    return np.log(f / f.sum(axis=1, keepdims=True))


def main():
    path, n, c, t, order = sys.argv[1], *map(int, sys.argv[2:6])
    raw = np.fromfile(path, dtype=np.float64)
    trials = raw[: n * c * t].reshape(n, c, t)
    labels = raw[n * c * t:]
    times = []
    for _ in range(3):
        start = time.perf_counter()
        features = train(trials, labels, order)
        times.append(time.perf_counter() - start)
    print("%.6f %.17g" % (sorted(times)[1], features[0, 0]))


main()
