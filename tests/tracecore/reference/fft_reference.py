#!/usr/bin/python3
"""Writes fft.txt: inputs and their unnormalised DFTs computed by numpy.fft.

Run with Debian's python3 (python3-numpy): /usr/bin/python3 fft_reference.py
Each line is a name followed by numbers; complex arrays are written as
re0 im0 re1 im1 ...  The tests apply each engine's own scaling.
"""
import os

import numpy as np

rng = np.random.default_rng(20240611)
lines = ["# name values... (numpy %s)" % np.__version__]


def put(name, values):
    arr = np.asarray(values)
    if np.iscomplexobj(arr):
        arr = np.column_stack([arr.real, arr.imag]).ravel()
    lines.append(name + " " + " ".join(repr(float(v)) for v in arr))


def real_case(name, n):
    t = np.arange(n)
    x = rng.standard_normal(n) + 0.75 * np.cos(2 * np.pi * 3 * t / n + 0.4)
    put(name + ".in", x)
    put(name + ".dft", np.fft.fft(x))


# Real input: a power of two, an even length that is not one, an odd length.
real_case("real64", 64)
real_case("real12", 12)
real_case("real15", 15)

# Complex input, both directions (numpy's ifft divides by n: undo that).
for n in (16, 10):
    z = rng.standard_normal(n) + 1j * rng.standard_normal(n)
    put("complex%d.in" % n, z)
    put("complex%d.dft" % n, np.fft.fft(z))
    put("complex%d.idft" % n, np.fft.ifft(z) * n)

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "fft.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
