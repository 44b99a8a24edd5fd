"""MNE peer of infomax_run_bench: the same data file (32-bit floats, sample
after sample), centred and sphered in numpy as the program does (twice the
inverse square root of the covariance), then a whole default run of
mne.preprocessing.infomax, extended (its own learning rate, block size,
stopping rules and step limit). Prints the seconds of the work, then the
steps it took.

Run: /usr/bin/python3 infomax_run_mne.py FILE SAMPLES CHANNELS"""
import sys
import time

import mne
import numpy as np


def main():
    path = sys.argv[1]
    samples, channels = map(int, sys.argv[2:4])
    x = np.fromfile(path, dtype=np.float32).reshape(samples, channels).T.astype(np.float64)
    start = time.perf_counter()
    c = x - x.mean(axis=1, keepdims=True)
    ev, evec = np.linalg.eigh(np.cov(c))
    sphere = 2.0 * (evec @ np.diag(ev ** -0.5) @ evec.T)
    white = sphere @ c
    _, steps = mne.preprocessing.infomax(white.T, extended=True, random_state=0, verbose=False,
                                         return_n_iter=True)
    print(time.perf_counter() - start, steps)


main()
