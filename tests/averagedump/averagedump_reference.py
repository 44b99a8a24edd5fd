"""Reference rows for the evoked-response export test.

Builds the same synthetic P300 recording as tests/trainer/erp_fixture.h (two
sensors at 256 Hz, three trials "A", "H", "L" of four iterations of twelve
flash types, a response planted after every target flash), cuts epochs from
51 samples before to 255 samples after each flash, reduces them by the mean
of every 12 samples (a short last block is also divided by 12) and keeps one
row per flash (one iteration a row). Writes averagedump_reference.txt: one
line a row, "asked iteration type label" and the 52 features.
Run with Debian's /usr/bin/python3 (numpy)."""
import os

import numpy as np

RATE, SECONDS, SENSORS = 256, 30, 2
TRIALS = ["A", "H", "L"]
ITERATIONS, TYPES, SOA = 4, 12, 20
BEGIN, END, DECIMATION = -51, 255, 12


def codeword(letter):
    c = ord(letter) - ord("A")
    return {str(c // 6 + 1), str(6 + c % 6 + 1)}


def flashes():
    out = []  # (trial, iteration, sample, type name)
    for t, asked in enumerate(TRIALS):
        first = 300 + t * 3000
        for i in range(ITERATIONS):
            for j in range(TYPES):
                out.append((asked, i, first + SOA * (i * TYPES + j), str((j * 5 + i) % TYPES + 1)))
    return out


def signal():
    n = RATE * SECONDS
    k = np.arange(n, dtype=np.int64)
    x = np.array([((k * 7919 + s * 104729) % 2001 - 1000) / 100.0 for s in range(SENSORS)])
    j = np.arange(77)
    response = j * (76 - j) / 100.0
    for asked, _, p, name in flashes():
        if name in codeword(asked):
            for s in range(SENSORS):
                x[s, p:p + 77] += response * (s + 1)
    return x.astype(np.float32).astype(np.float64)


def main():
    x = signal()
    samples = END - BEGIN + 1
    features = (END - BEGIN) // DECIMATION + 1
    lines = []
    for asked, i, p, name in flashes():
        epoch = x[:, p + BEGIN:p + END + 1]
        padded = np.zeros((SENSORS, features * DECIMATION))
        padded[:, :samples] = epoch / DECIMATION
        row = padded.reshape(SENSORS, features, DECIMATION).sum(axis=2).reshape(-1)
        label = 1 if name in codeword(asked) else -1
        lines.append("%s %d %s %d " % (asked, i, name, label) + " ".join("%.10g" % v for v in row))
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "averagedump_reference.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
