#!/usr/bin/python3
"""Reference values of the CSP filters (csp_reference.txt).

Part 1, numpy/scipy: seven trials of 4 channels with 40 to 76 samples and the
labels 1 -1 1 1 -1 -1 0 (0 counts as class 2). Each class is concatenated
with every trial zero-padded to the longest one, its row means removed, and
its scatter matrix formed without any division; the composite matrix is
whitened through scipy.linalg.eigh and the whitened class-1 matrix decomposed
the same way (both ascending). Rows of W have length 1; A = inv(W). With the
reordering, each row's score is med1 / (med1 + med2), med the element
floor(n / 2) of the ascending powers of the filtered trials of a class.

Part 2, MNE: the synthetic motor-imagery recording of csp_test.cpp (6 channels
Fz C3 Cz C4 Pz Oz at 160 Hz, 40 state events of 320 samples alternating T1
and T2, C3 three times louder in T1 and C4 in T2), min-max scaled per
channel over all trials to [-1, 1], given to mne.decoding.CSP; the filters
passing most and least class-1 (T1) variance.

Lines: "trial k label v..." (channel rows one after the other, each line one
channel: "trial k label c v0 .. vN-1"), "W r v0 .. v3", "Wopt r v0 .. v3",
"score r row score", "A r v0 .. v3", "mne max|min v0 .. v5".
"""
import mne
import numpy as np
import scipy.linalg

M = (1 << 64) - 1


def splitmix(x):
    x = (x + 0x9E3779B97F4A7C15) & M
    z = x
    z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M
    z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
    return z ^ (z >> 31)


def uniform(key):
    return (splitmix(key) >> 11) * 2.0**-53 * 2.0 - 1.0


def scatter(trials, t):
    c = trials[0].shape[0]
    s = np.zeros((c, t * len(trials)))
    for j, x in enumerate(trials):
        s[:, j * t:j * t + x.shape[1]] = x
    d = s - s.mean(axis=1, keepdims=True)
    return d @ d.T


def csp(trials, labels, optimize):
    t = max(x.shape[1] for x in trials)
    one = [x for x, y in zip(trials, labels) if y > 0]
    two = [x for x, y in zip(trials, labels) if not y > 0]
    c1, c2 = scatter(one, t), scatter(two, t)
    lam, v = scipy.linalg.eigh(c1 + c2)
    p = np.diag(1.0 / np.sqrt(lam)) @ v.T
    _, b = scipy.linalg.eigh(p @ c1 @ p.T)
    w = b.T @ p
    w /= np.sqrt((w * w).sum(axis=1, keepdims=True))
    scores = [(r, 1.0) for r in range(w.shape[0])]
    if optimize:
        def med(group):
            powers = np.array([((w @ x) ** 2).sum(axis=1) for x in group])
            return np.sort(powers, axis=0)[len(group) // 2]
        m1, m2 = med(one), med(two)
        scores = sorted(((r, m1[r] / (m2[r] + m1[r])) for r in range(w.shape[0])), key=lambda s: s[1])
        w = w[[r for r, _ in scores]]
    return w, scores


rng = np.random.default_rng(6)
labels = [1.0, -1.0, 1.0, 1.0, -1.0, -1.0, 0.0]
trials = []
for k, y in enumerate(labels):
    n = 40 + 6 * k
    gain = np.array([1.0, 3.0 if y > 0 else 1.0, 1.5, 2.5 if not y > 0 else 1.0])
    # Trial-to-trial changes of loudness set the median powers apart from
    # the pooled scatter, so that the reordering moves rows.
    gain = gain * rng.uniform(0.2, 3.0, size=4)
    trials.append(rng.normal(0.3, 1.0, size=(4, n)) * gain[:, None])
w, _ = csp(trials, labels, False)
wopt, scores = csp(trials, labels, True)

# The synthetic recording.
names = ["Fz", "C3", "Cz", "C4", "Pz", "Oz"]
events = [(40 + 400 * k, 320, "T1" if k % 2 == 0 else "T2") for k in range(40)]
epochs, y = [], []
for begin, length, label in events:
    x = np.empty((6, length))
    for i in range(6):
        loud = (i == 1 and label == "T1") or (i == 3 and label == "T2")
        for t in range(length):
            x[i, t] = np.float32(uniform(i * 1000003 + begin + t) * (3.0 if loud else 1.0))
    epochs.append(x)
    y.append(1 if label == "T1" else 2)
epochs = np.array(epochs)
lo, hi = epochs.min(axis=(0, 2)), epochs.max(axis=(0, 2))
epochs = (epochs - lo[None, :, None]) * 2.0 / (hi - lo)[None, :, None] - 1.0
model = mne.decoding.CSP(n_components=6, reg=None, log=True, norm_trace=False, cov_est="concat")
model.fit(epochs, np.array(y))
filters = model.filters_
share = []
for f in filters:
    v1 = np.mean([np.var(f @ e) for e, c in zip(epochs, y) if c == 1])
    v2 = np.mean([np.var(f @ e) for e, c in zip(epochs, y) if c == 2])
    share.append(v1 / (v1 + v2))
fmax, fmin = filters[int(np.argmax(share))], filters[int(np.argmin(share))]

with open("csp_reference.txt", "w") as out:
    for k, x in enumerate(trials):
        for c in range(4):
            out.write("trial %d %g %d %s\n" % (k, labels[k], c, " ".join("%.17g" % v for v in x[c])))
    for name, m in (("W", w), ("Wopt", wopt), ("A", np.linalg.inv(w))):
        for r in range(4):
            out.write("%s %d %s\n" % (name, r, " ".join("%.17g" % v for v in m[r])))
    for r, (row, s) in enumerate(scores):
        out.write("score %d %d %.17g\n" % (r, row, s))
    for name, f in (("max", fmax), ("min", fmin)):
        out.write("mne %s %s\n" % (name, " ".join("%.17g" % v for v in f / np.linalg.norm(f))))
