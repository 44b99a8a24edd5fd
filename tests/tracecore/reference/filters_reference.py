#!/usr/bin/python3
"""Writes filters.txt: filter designs and filtered blocks made with numpy/scipy.

Run with Debian's python3 (python3-numpy, python3-scipy):
  /usr/bin/python3 filters_reference.py

The designs are computed here from their formulas (windowed sinc with a
Blackman window over L intervals; Chebyshev pole pairs warped to the ripple
ellipse and moved to the cut-off; single-pole sections; the notch biquad) and
the blocks are filtered by scipy.signal.lfilter with those coefficients. Every
pass starts from rest, as the filters do (scipy.signal.filtfilt would pad the
block and start from steady state, so zero phase is written out as lfilter
forwards, then lfilter over the reversed result). The FFT filter is redone with
numpy.fft on the same blocks and masks.

Each line is a name followed by numbers; "<case>.gain_db" is the response of
one pass at the cut-off frequency (scipy.signal.freqz).
"""
import os

import numpy as np
import scipy
from scipy import signal

lines = ["# name values... (numpy %s, scipy %s)" % (np.__version__, scipy.__version__)]


def put(name, values, digits=9):
    lines.append(name + " " + " ".join("%.*g" % (digits, float(v)) for v in np.atleast_1d(values)))


def block(n, sr):
    """The test block (the tests compute the same): offset, slow drift, alpha,
    line noise, a high band and a broad-band wobble."""
    i = np.arange(n, dtype=float)
    t = i / sr
    return (1.5 + 2.0 * np.cos(2 * np.pi * 0.3 * t + 0.2) + np.sin(2 * np.pi * 10 * t) +
            0.8 * np.sin(2 * np.pi * 50 * t + 1.0) + 0.5 * np.sin(2 * np.pi * 70 * t) + 0.3 * np.sin(0.7 * i * i))


def gain_db(b, a, sr, f):
    _, h = signal.freqz(b, a, worN=[f], fs=sr)
    return 20 * np.log10(abs(h[0]))


def zero_phase(fn, x):
    return fn(fn(x)[::-1])[::-1]


# ------------------------------------------------------------------ FIR
def blackman(L):
    i = np.arange(L + 1)
    return 0.42 - 0.5 * np.cos(2 * np.pi * i / L) + 0.08 * np.cos(4 * np.pi * i / L)


def fir_low(w, L):
    v = np.zeros(L)
    C = L // 2
    i = np.arange(1, C)
    v[C + i] = np.sin(i * w) / (i * w)
    v[C - i] = v[C + i]
    v[C] = 1.0
    v *= blackman(L)[:L]
    return v / v.sum()


def fir_high(w, L):
    v = -fir_low(w, L)
    v[L // 2] += 1.0
    return v


def fir_kernel(sr, order, lo, hi, notch):
    w = 2 * np.pi / sr
    L = order + 1
    nyq = sr / 2
    low_on = 0 < lo < nyq
    high_on = 0 < hi < nyq
    if low_on and high_on:
        k = fir_low(lo * w, L) + fir_high(hi * w, L)
        k[L // 2] -= 1.0
    elif low_on:
        k = fir_low(lo * w, L)
    elif high_on:
        k = fir_high(hi * w, L)
    else:
        k = None
    if notch:
        rej = fir_low(0.92 * notch * w, L) + fir_high(1.08 * notch * w, L)
        k = rej if k is None else np.convolve(k, rej)
    return k


def fir_apply(k, x):
    """Delay-compensated: output i is centred on input i; the block's ends are zeros."""
    h = len(k) // 2
    return signal.lfilter(k, [1.0], np.concatenate([x, np.zeros(h)]))[h:h + len(x)]


SR_FIR = 200
x = block(256, SR_FIR)
put("fir.lp.kernel", fir_kernel(SR_FIR, 256, 30, 0, 0), 12)
for name, lo, hi, notch, zp in (("fir.lp", 30, 0, 0, False), ("fir.band_notch_zp", 40, 2, 50, True),
                                ("fir.notch", 0, 0, 50, False)):
    k = fir_kernel(SR_FIR, 256, lo, hi, notch)
    put(name + ".out", zero_phase(lambda v: fir_apply(k, v), x) if zp else fir_apply(k, x))
put("fir.lp.gain_db", gain_db(fir_kernel(SR_FIR, 256, 30, 0, 0), [1.0], SR_FIR, 30))
put("fir.hp.gain_db", gain_db(fir_kernel(SR_FIR, 256, 0, 5, 0), [1.0], SR_FIR, 5))


# ------------------------------------------------------------------ Chebyshev
def two_poles(high, fc, p, P, ripple, sr):
    rp = -np.cos(np.pi / (2 * P) + (p - 1) * np.pi / P)
    ip = np.sin(np.pi / (2 * P) + (p - 1) * np.pi / P)
    if ripple > 0:
        es = np.sqrt((1 / (1 - ripple)) ** 2 - 1)
        vx = (1 / P) * np.log(1 / es + np.sqrt(1 / es ** 2 + 1))
        kx = (1 / P) * np.log(1 / es + np.sqrt(1 / es ** 2 - 1))
        kx = (np.exp(kx) + np.exp(-kx)) / 2
        rp = rp * ((np.exp(vx) - np.exp(-vx)) / 2) / kx
        ip = ip * ((np.exp(vx) + np.exp(-vx)) / 2) / kx
    t = 2 * np.tan(0.5)
    m = rp ** 2 + ip ** 2
    d = 4 - 4 * rp * t + m * t ** 2
    x0, x1, x2 = t ** 2 / d, 2 * t ** 2 / d, t ** 2 / d
    y1, y2 = (8 - 2 * m * t ** 2) / d, (-4 - 4 * rp * t - m * t ** 2) / d
    w = 2 * np.pi * fc / sr
    k = -np.cos(w / 2 + 0.5) / np.cos(w / 2 - 0.5) if high else np.sin(0.5 - w / 2) / np.sin(0.5 + w / 2)
    d = 1 + y1 * k - y2 * k ** 2
    a0 = (x0 - x1 * k + x2 * k ** 2) / d
    a1 = (-2 * x0 * k + x1 + x1 * k ** 2 - 2 * x2 * k) / d
    a2 = (x0 * k ** 2 - x1 * k + x2) / d
    b1 = (2 * k + y1 + y1 * k ** 2 - 2 * y2 * k) / d
    b2 = (-k ** 2 - y1 * k + y2) / d
    if high:
        a1, b1 = -a1, -b1
    return a0, a1, a2, b1, b2


def chebyshev(high, fc, sr, P=4, ripple=0.005):
    """Feed-forward A and feedback B (out[i] = sum A[j] in[i-j] + sum B[j] out[i-j])."""
    # Multiply the pole pairs' polynomials together.
    num = np.array([1.0])
    den = np.array([1.0])
    for p in range(1, P // 2 + 1):
        a0, a1, a2, b1, b2 = two_poles(high, fc, p, P, ripple, sr)
        num = np.convolve(num, [a0, a1, a2])
        den = np.convolve(den, [1.0, -b1, -b2])
    sign = (-1.0) ** np.arange(P + 1) if high else np.ones(P + 1)
    gain = (num * sign).sum() / (den * sign).sum()
    A = num / gain
    B = -den
    B[0] = 0.0
    return A, B


def to_scipy(A, B):
    return A, np.concatenate([[1.0], -B[1:]])


def notch_section(f, sr):
    c = np.cos(2 * np.pi * f / sr)
    r = 1 - 6 / sr
    k = (1 - 2 * r * c + r * r) / (2 - 2 * c)
    return np.array([k, -2 * k * c, k]), np.array([1.0, -2 * r * c, r * r])


SR_IIR = 250
x = block(320, SR_IIR)
lowA, lowB = chebyshev(False, 30, SR_IIR)
highA, highB = chebyshev(True, 1, SR_IIR)
nb, na = notch_section(50, SR_IIR)
put("cheby.lowA", lowA, 15)
put("cheby.lowB", lowB, 15)
put("cheby.highA", highA, 15)
put("cheby.highB", highB, 15)
put("notch.ab", np.concatenate([nb, -na[1:]]), 15)  # a0 a1 a2 b1 b2
put("cheby.lp.gain_db", gain_db(*to_scipy(lowA, lowB), SR_IIR, 30))
put("cheby.hp.gain_db", gain_db(*to_scipy(highA, highB), SR_IIR, 1))


def cheby_pass(v, notch):
    v = signal.lfilter(*to_scipy(lowA, lowB), v)
    v = signal.lfilter(*to_scipy(highA, highB), v)
    return signal.lfilter(nb, na, v) if notch else v


put("cheby2.zp.out", zero_phase(lambda v: cheby_pass(v, True), x))
put("cheby.onepass.out", cheby_pass(x, False))


# ------------------------------------------------------------------ single-pole recursive
def recursive(lo, hi, notch, stages, zp, sr):
    c = stages ** 0.25 * (2 ** 0.25 if zp else 1.0)
    xl = np.exp(-2 * np.pi * lo * c / sr)
    xh = np.exp(-2 * np.pi * hi * c / sr)
    low = ([1 - xl], [1.0, -xl])
    high = ([(1 + xh) / 2, -(1 + xh) / 2], [1.0, -xh])

    def one(v):
        for _ in range(stages):
            v = signal.lfilter(*high, v)
            v = signal.lfilter(*low, v)
            if notch:
                v = signal.lfilter(*notch_section(notch, sr), v)
        return v

    return (low, high), (zero_phase(one, x) if zp else one(x))


(low, high), y = recursive(30, 1, 50, 2, True, SR_IIR)
put("rec.coef", [high[0][0], high[0][1], -high[1][1], low[0][0], -low[1][1]], 15)  # hA0 hA1 hB1 lA0 lB1
put("rec.zp.out", y)
# Two stages forwards and backwards are four passes of the low-pass section:
# the response there at the nominal cut-off.
put("rec.lp.gain_db", 4 * gain_db(*low, SR_IIR, 30))


# ------------------------------------------------------------------ FFT filter
def fft_filter(x, sr, lo, hi, notch):
    N = 2 * sr
    H = N // 2
    n = len(x)
    lo_bin = int(lo) * N // sr
    hi_bin = int(hi) * N // sr
    notch_bin = int(N * notch / sr)
    acc = np.zeros(((n + H - 1) // H - 1) * H + N)

    def clear(spec, k):
        if 0 <= k < N:
            spec[k] = 0
            spec[(N - k) % N] = 0

    for s in range(0, n, H):
        seg = np.zeros(N)
        part = x[s:s + H]
        seg[:len(part)] = part
        spec = np.fft.fft(seg)
        if int(lo) > 0:
            for k in range(lo_bin + 1, H + 1):
                clear(spec, k)
        for k in range(0, hi_bin):
            clear(spec, k)
        if notch:
            clear(spec, notch_bin)
            clear(spec, notch_bin - 1)
        acc[s:s + N] += np.fft.ifft(spec).real
    return acc[:n]


SR_FFT = 128
x = block(300, SR_FFT)
put("fft.band_notch.out", fft_filter(x, SR_FFT, 40, 3, 50))
put("fft.hp.out", fft_filter(x, SR_FFT, 0, 2, 0))

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "filters.txt"), "w") as f:
    f.write("\n".join(lines) + "\n")
