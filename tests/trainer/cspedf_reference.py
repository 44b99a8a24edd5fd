#!/usr/bin/python3
"""Reference CSP features of a 64-channel motor-imagery EDF+ (cspedf_reference.txt).

The recording is the one cspedf_test.cpp writes, made here byte for byte:
64 signals at 160 Hz labelled as a well-known motor-imagery set labels them
("Fc5.", "C3..", ...: no electrode names, so the reader types them Unknown),
physical range -8092..8092 uV over digital -32767..32767, one-second records
starting at 12.57.02, and an "EDF Annotations" signal with 12 states of one
second (T1, T2 in turn, half a second apart). Every signal is independent
noise; C3.. is three times louder during T1, C4.. during T2.

MNE reads the file (an independent reader); the trials are cut from its
samples in microvolts (as 32-bit floats, as the viewer holds them), T1 trials
first, then T2, each in time order; min-max scaled per channel over all
trials to [-1, 1]; CSP filters are learned as the classifier workbench
learns them (class scatter matrices of the zero-padded, row-centred
concatenations, whitening of their sum through scipy.linalg.eigh, the
whitened class-1 matrix decomposed the same way, rows of unit length); the
features of order 4 are the sample variances (N - 1) of filters 0..3 and
60..63, each divided by the sum of those eight and put through ln.

Dividing by the sum of all 64 filter variances instead puts every feature of a
trial ln(sum of 64 / sum of 8), about 2.1 to 2.2 here, below the workbench's;
with six channels and order 3 both sums are the same. The lines "allsum k d"
give that difference for each trial.

MNE's CSP (mne.decoding.CSP, concatenated covariance, no regularisation) on
the same scaled trials gives the filters passing most and least T1 variance:
"mne max|min v0 .. v63".

Lines: "features k v0 .. v7", "allsum k d", "mne max|min v0 .. v63".
"""
import os
import tempfile

import mne
import numpy as np
import scipy.linalg

LABELS = ("Fc5. Fc3. Fc1. Fcz. Fc2. Fc4. Fc6. C5.. C3.. C1.. Cz.. C2.. C4.. C6.. Cp5. Cp3. Cp1. Cpz. "
          "Cp2. Cp4. Cp6. Fp1. Fpz. Fp2. Af7. Af3. Afz. Af4. Af8. F7.. F5.. F3.. F1.. Fz.. F2.. F4.. "
          "F6.. F8.. Ft7. Ft8. T7.. T8.. T9.. T10. Tp7. Tp8. P7.. P5.. P3.. P1.. Pz.. P2.. P4.. P6.. "
          "P8.. Po7. Po3. Poz. Po4. Po8. O1.. Oz.. O2.. Iz..").split()
RATE, TRIALS, TRIAL, REST, ORDER = 160, 12, 160, 80, 4
C3, C4 = LABELS.index("C3.."), LABELS.index("C4..")
RECORDS = (REST + TRIALS * (TRIAL + REST) + RATE - 1) // RATE
TAL_SAMPLES = 60


def splitmix(x):
    with np.errstate(over="ignore"):
        x = x + np.uint64(0x9E3779B97F4A7C15)
        z = (x ^ (x >> np.uint64(30))) * np.uint64(0xBF58476D1CE4E5B9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94D049BB133111EB)
        return z ^ (z >> np.uint64(31))


def states():
    return [(REST + k * (TRIAL + REST), TRIAL, "T1" if k % 2 == 0 else "T2") for k in range(TRIALS)]


def digital():
    t = np.arange(RECORDS * RATE, dtype=np.uint64)
    x = np.stack([(splitmix(np.uint64(c * 1000003) + t) % np.uint64(2001)).astype(np.int64) - 1000
                  for c in range(len(LABELS))])
    for begin, length, label in states():
        x[C3 if label == "T1" else C4, begin:begin + length] *= 3
    return x


def field(text, width):
    return text[:width].ljust(width).encode("ascii")


def edf_bytes():
    signals = LABELS + ["EDF Annotations"]
    ns = len(signals)
    h = field("0", 8) + field("X M 01-JAN-1970 Ann_Lee", 80) + field("Startdate 04-APR-2011 X X X", 80)
    h += field("04.04.11", 8) + field("12.57.02", 8) + field(str(256 * (ns + 1)), 8) + field("EDF+C", 44)
    h += field(str(RECORDS), 8) + field("1", 8) + field(str(ns), 4)
    data = [True] * len(LABELS) + [False]
    h += b"".join(field(s, 16) for s in signals) + b"".join(field("", 80) for _ in signals)
    h += b"".join(field("uV" if d else "", 8) for d in data)
    h += b"".join(field("-8092" if d else "-1", 8) for d in data)
    h += b"".join(field("8092" if d else "1", 8) for d in data)
    h += b"".join(field("-32767" if d else "-32768", 8) for d in data)
    h += b"".join(field("32767", 8) for _ in data)
    h += b"".join(field("", 80) for _ in signals)
    h += b"".join(field(str(RATE if d else TAL_SAMPLES), 8) for d in data)
    h += b"".join(field("", 32) for _ in signals)
    x = digital()
    body = b""
    for r in range(RECORDS):
        body += x[:, r * RATE:(r + 1) * RATE].astype("<i2").tobytes()
        tal = "+%d\x14\x14\x00" % r
        for begin, length, label in states():
            if begin // RATE == r:
                tal += "+%g\x15%g\x14%s\x14\x00" % (begin / RATE, length / RATE, label)
        body += tal.encode("ascii").ljust(2 * TAL_SAMPLES, b"\x00")
    return h + body


def scatter(trials, t):
    s = np.zeros((trials[0].shape[0], t * len(trials)))
    for j, x in enumerate(trials):
        s[:, j * t:j * t + x.shape[1]] = x
    d = s - s.mean(axis=1, keepdims=True)
    return d @ d.T


def main():
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "imagery.edf")
        with open(path, "wb") as out:
            out.write(edf_bytes())
        raw = mne.io.read_raw_edf(path, preload=True, verbose="error")
        samples = raw.get_data(picks=LABELS) * 1e6
        onsets = [(int(round(a["onset"] * RATE)), int(round(a["duration"] * RATE)), a["description"])
                  for a in raw.annotations if a["description"] in ("T1", "T2")]
    assert [o[:2] for o in onsets] == [s[:2] for s in states()]
    trials = [samples[:, b:b + n].astype(np.float32).astype(np.float64) for b, n, l in onsets if l == "T1"]
    trials += [samples[:, b:b + n].astype(np.float32).astype(np.float64) for b, n, l in onsets if l == "T2"]
    labels = [1] * (TRIALS // 2) + [-1] * (TRIALS // 2)
    joined = np.concatenate(trials, axis=1)
    lo, hi = joined.min(axis=1), joined.max(axis=1)
    trials = [(x - lo[:, None]) * 2.0 / (hi - lo)[:, None] - 1.0 for x in trials]

    t = max(x.shape[1] for x in trials)
    c1 = scatter([x for x, y in zip(trials, labels) if y > 0], t)
    c2 = scatter([x for x, y in zip(trials, labels) if y <= 0], t)
    lam, v = scipy.linalg.eigh(c1 + c2)
    p = np.diag(1.0 / np.sqrt(lam)) @ v.T
    _, b = scipy.linalg.eigh(p @ c1 @ p.T)
    w = b.T @ p
    w /= np.sqrt((w * w).sum(axis=1, keepdims=True))

    model = mne.decoding.CSP(n_components=len(LABELS), reg=None, log=True, norm_trace=False, cov_est="concat")
    model.fit(np.array(trials), np.array([1 if y > 0 else 2 for y in labels]))
    share = []
    for f in model.filters_:
        v1 = np.mean([np.var(f @ x) for x, y in zip(trials, labels) if y > 0])
        v2 = np.mean([np.var(f @ x) for x, y in zip(trials, labels) if y <= 0])
        share.append(v1 / (v1 + v2))
    fmax, fmin = model.filters_[int(np.argmax(share))], model.filters_[int(np.argmin(share))]

    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "cspedf_reference.txt"), "w") as out:
        for k, x in enumerate(trials):
            var = (w @ x).var(axis=1, ddof=1)
            kept = np.r_[var[:ORDER], var[-ORDER:]]
            out.write("features %d %s\n" % (k, " ".join("%.9g" % f for f in np.log(kept / kept.sum()))))
            out.write("allsum %d %.6f\n" % (k, np.log(var.sum() / kept.sum())))
        for name, f in (("max", fmax), ("min", fmin)):
            out.write("mne %s %s\n" % (name, " ".join("%.9g" % v for v in f / np.linalg.norm(f))))


if __name__ == "__main__":
    main()
