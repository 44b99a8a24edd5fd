"""MNE peer of infomax_step_bench: the same data file (32-bit floats, sample
after sample), centred and sphered in numpy as the program does (twice the
inverse square root of the covariance), then mne.preprocessing.infomax for
one step with the program's settings (learning rate 1e-4, the given block
size, bias on; extended with its kurtosis every block at the start, all
signs +1 until the first estimate, as the program starts). Prints the seconds
of the work.

Run: /usr/bin/python3 infomax_step_mne.py FILE SAMPLES CHANNELS BLOCK EXTENDED"""
import sys
import time

import mne
import numpy as np


def main():
    path = sys.argv[1]
    samples, channels, block, extended = map(int, sys.argv[2:6])
    x = np.fromfile(path, dtype=np.float32).reshape(samples, channels).T.astype(np.float64)
    start = time.perf_counter()
    c = x - x.mean(axis=1, keepdims=True)
    ev, evec = np.linalg.eigh(np.cov(c))
    sphere = 2.0 * (evec @ np.diag(ev ** -0.5) @ evec.T)
    white = sphere @ c
    mne.preprocessing.infomax(white.T, l_rate=1e-4, block=block, extended=bool(extended), n_subgauss=0,
                              ext_blocks=1, max_iter=1, random_state=0, verbose=False)
    print(time.perf_counter() - start)


main()
