#!/usr/bin/python3
"""Reference significance masks for the multiple-comparison corrections of
the averaged-response renderer, computed by statsmodels' multipletests.

A table of p values (4 channels x 40 samples: runs of small values in noise,
as a per-sample test between two conditions gives them) is drawn with a fixed
seed, redrawn until no adjusted p value lies within 1e-4 of alpha (so < and <=
agree), and written with the masks to correction_reference.txt beside this
script:
  alpha <a>
  p <channel> <40 p values>
  mask <method> chn|all <channel> <40 digits, 1 significant>
"chn" adjusts each channel's samples on their own, "all" every sample of
every channel together.
"""
import os

import numpy as np
from statsmodels.stats.multitest import multipletests

ALPHA = 0.05
METHODS = ["bonferroni", "sidak", "holm", "fdr_bh", "fdr_by"]
CHANNELS, SAMPLES = 4, 40


def table(rng):
    p = rng.uniform(0.0, 1.0, size=(CHANNELS, SAMPLES))
    for ch in range(CHANNELS):
        start = rng.integers(0, SAMPLES - 12)
        length = rng.integers(3, 12)
        p[ch, start:start + length] = 10 ** rng.uniform(-7, -2, size=length)
    return p


def tied(adjusted):
    return np.any(np.abs(adjusted - ALPHA) < 1e-4)


def main():
    seed = 1
    while True:
        rng = np.random.default_rng(seed)
        p = table(rng).astype(np.float32).astype(np.float64)
        masks = []
        ok = True
        for m in METHODS:
            for ch in range(CHANNELS):
                rej, adj, _, _ = multipletests(p[ch], alpha=ALPHA, method=m)
                ok = ok and not tied(adj)
                masks.append((m, "chn", ch, rej))
            rej, adj, _, _ = multipletests(p.ravel(), alpha=ALPHA, method=m)
            ok = ok and not tied(adj)
            for ch in range(CHANNELS):
                masks.append((m, "all", ch, rej.reshape(CHANNELS, SAMPLES)[ch]))
        if ok:
            break
        seed += 1
    lines = [f"alpha {ALPHA}"]
    for ch in range(CHANNELS):
        lines.append(f"p {ch} " + " ".join(f"{v:.9g}" for v in p[ch]))
    for m, scope, ch, rej in masks:
        lines.append(f"mask {m} {scope} {ch} " + "".join("1" if r else "0" for r in rej))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "correction_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
