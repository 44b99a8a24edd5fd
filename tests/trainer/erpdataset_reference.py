"""Reference averages for the evoked-response data-set test.

Builds the same synthetic P300 recording as erpdataset_test.cpp (two sensors
at 256 Hz, three trials "A", "H", "L" of four iterations of twelve flash
types, a response planted after every target flash), cuts epochs 0 to 203
samples after each flash, keeps one sample in twelve and averages the flashes
of each trial, type and pair of iterations. Writes erpdataset_reference.txt:
one line an average, "asked type group label" and the 34 features.
Run with Debian's /usr/bin/python3 (numpy)."""
import os

import numpy as np

RATE, SECONDS, SENSORS = 256, 30, 2
TRIALS = ["A", "H", "L"]
ITERATIONS, TYPES, SOA = 4, 12, 20
BEGIN, END, DECIMATION, ITER_TO_USE = 0, 203, 12, 2


def codeword(letter):
    c = ord(letter) - ord("A")
    return {str(c // 6 + 1), str(6 + c % 6 + 1)}


def flashes():
    out = []  # (trial, sample, type name)
    for t, asked in enumerate(TRIALS):
        first = 300 + t * 3000
        for i in range(ITERATIONS):
            for j in range(TYPES):
                out.append((asked, first + SOA * (i * TYPES + j), str((j * 5 + i) % TYPES + 1)))
    return out


def signal():
    n = RATE * SECONDS
    k = np.arange(n, dtype=np.int64)
    x = np.array([((k * 7919 + s * 104729) % 2001 - 1000) / 100.0 for s in range(SENSORS)])
    j = np.arange(77)
    response = j * (76 - j) / 100.0
    for asked, p, name in flashes():
        if name in codeword(asked):
            for s in range(SENSORS):
                x[s, p:p + 77] += response * (s + 1)
    return x.astype(np.float32).astype(np.float64)


def main():
    x = signal()
    groups = {}
    for asked, p, name in flashes():
        done = sum(1 for a, q, n in flashes() if a == asked and n == name and q < p)
        epoch = x[:, p + BEGIN:p + END + 1][:, ::DECIMATION]
        groups.setdefault((asked, name, done // ITER_TO_USE), []).append(epoch.reshape(-1))
    lines = []
    for asked in TRIALS:
        for g in range(ITERATIONS // ITER_TO_USE):
            for t in range(1, TYPES + 1):
                mean = np.mean(groups[(asked, str(t), g)], axis=0)
                label = 1 if str(t) in codeword(asked) else -1
                lines.append("%s %d %d %d " % (asked, t, g, label) + " ".join("%.10g" % v for v in mean))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "erpdataset_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
