"""Reference rows for the evoked-response export test.

Builds the same synthetic P300 recording as tests/trainer/erp_fixture.h (two
sensors at 256 Hz, three trials "A", "H", "L" of four iterations of twelve
flash types, a response planted after every target flash), cuts epochs from
51 samples before to 255 samples after each flash, reduces them by the mean
of every 12 samples (a short last block by the mean of the samples it holds) and keeps one
row per flash (one iteration a row). Writes averagedump_reference.txt: one
line a row, "asked iteration type label" and the 52 features.
Run with Debian's /usr/bin/python3 (numpy)."""
import os
import sys

import numpy as np

# The recording is the one the data-set reference builds.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "trainer"))
from erpdataset_reference import ITERATIONS, SENSORS, TYPES, codeword, flashes, signal  # noqa: E402

BEGIN, END, DECIMATION = -51, 255, 12


def main():
    x = signal()
    samples = END - BEGIN + 1
    lines = []
    for n, (asked, p, name) in enumerate(flashes()):
        i = n % (TYPES * ITERATIONS) // TYPES  # flashes of a trial come iteration by iteration
        epoch = x[:, p + BEGIN:p + END + 1]
        row = np.hstack([epoch[:, k:k + DECIMATION].mean(axis=1, keepdims=True)
                         for k in range(0, samples, DECIMATION)]).reshape(-1)
        label = 1 if name in codeword(asked) else -1
        lines.append("%s %d %s %d " % (asked, i, name, label) + " ".join("%.10g" % v for v in row))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "averagedump_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
