#!/usr/bin/python3
"""Times scipy and numpy on the work of scalpplot_maps_bench and prints the ratios.

Usage (Debian's python3 with python3-numpy and python3-scipy):
  /usr/bin/python3 bench/scalpplot_maps_scipy.py [build-release/bench/scalpplot_maps_bench]
Without the benchmark program only the peer figures are printed. With it, the
program runs once (JSON output) and each of its times is set against the
peer's: a ratio ours / peer below 1 means ours is faster.

The data are the program's: a 512 x 512 picture with the drawn head mask
(MaskSize 512, B 1.15, SlimX 0.9), electrodes on a sunflower spiral of radius
0.85 placed at (int((x + 1) * 256), int((y + 1) * 256)), 8 nearest, the cubic
algorithm.

What the peers do for each entry:
  weights/N   cKDTree of the N electrode positions, query(k=8) for every head
              point, weights 1 / (1e-5 + d^3) normalised per point
  frame2d/64  scipy.sparse CSR product (head points x 64) with the values,
              automatic range, colour index and a lookup of 256 colours into
              the picture (no iso lines: numpy has none to draw)
The peer's frame is set against frame2d/64/no_iso_lines, exactly the peer's
work; the frame with the 10 iso lines a user sees (the bands, their edge points
chained into lines and the lines drawn) has no peer and is printed with its
time alone, as is the 3-D head frame.
"""
import json
import os
import math
import subprocess
import sys
import timeit

import numpy as np
from scipy import sparse
from scipy.spatial import cKDTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "support"))
from ratio_line import print_ratio  # noqa: E402

W = H = 512
K = 8


def head_points():
    a = int(0.9 * W / 2.0)
    cx = W // 2
    h_top = int(H * 1.15 / 2.0)
    c_bottom = int(H * (2.0 - 1.15) / 2.0) + h_top
    h_bottom = H - h_top
    x = np.arange((W + 1) // 2)[:, None].astype(float)
    y = np.arange(H)[None, :].astype(float)
    upper = ((x - cx) / a) ** 2 + ((y - h_top) / h_top) ** 2 <= 1
    lower = ((x - cx) / a) ** 2 + ((y - c_bottom) / h_bottom) ** 2 <= 1
    mask = np.zeros((W, H), dtype=bool)
    rows = np.arange(H)
    target = np.where(rows < h_top, rows, H + h_top - 1 - rows)
    inside = np.where(rows[None, :] < h_top, upper, lower)
    mask[: (W + 1) // 2, target] = inside
    mask[W - 1 - np.arange((W + 1) // 2)] = mask[: (W + 1) // 2]
    return np.argwhere(mask).astype(float)


def spiral(n):
    i = np.arange(n)
    r = 0.85 * np.sqrt((i + 0.5) / n)
    a = i * 2.399963229728653
    x, y = r * np.cos(a), r * np.sin(a)
    return np.c_[np.floor((x + 1.0) * W / 2.0), np.floor((y + 1.0) * H / 2.0)]


def weights(points, elec):
    d, idx = cKDTree(elec).query(points, K)
    w = 1.0 / (1e-5 + d**3)
    w /= w.sum(axis=1)[:, None]
    return w, idx


def best(fn):
    timer = timeit.Timer(fn)
    loops, _ = timer.autorange()
    return min(timer.repeat(repeat=3, number=loops)) / loops * 1e3  # ms


def peer_times():
    points = head_points()
    out = {}
    for n in (64, 128, 256):
        elec = spiral(n)
        out["weights/%d" % n] = best(lambda: weights(points, elec))
    w, idx = weights(points, spiral(64))
    rows = np.repeat(np.arange(len(points)), K)
    matrix = sparse.csr_matrix((w.ravel(), (rows, idx.ravel())), shape=(len(points), 64))
    palette = np.random.default_rng(1).integers(0, 1 << 24, 256, dtype=np.uint32)
    picture = np.zeros(W * H, dtype=np.uint32)
    flat = (points[:, 1] * W + points[:, 0]).astype(np.int64)
    values = [40.0 * np.sin(0.37 * np.arange(64) + 0.1 * f) for f in (0, 1)]
    state = {"frame": 0}

    def frame():
        state["frame"] += 1
        v = matrix @ values[state["frame"] % 2]
        lo, hi = v.min(), v.max()
        step = (hi - lo) / 256 or 0.001
        index = np.clip((v - lo) / step, 0, 255).astype(np.int32)
        picture[flat] = palette[index]

    out["frame2d/64"] = best(frame)
    return out


def our_times(program):
    out = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=3"], check=True,
                         capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "aggregate" or b.get("aggregate_name") != "median":
            continue
        name = b["run_name"].replace("/real_time", "")
        scale = {"ms": 1.0, "us": 1e-3, "ns": 1e-6, "s": 1e3}[b["time_unit"]]
        times[name] = b["real_time"] * scale
    return times


def main():
    ours = our_times(sys.argv[1]) if len(sys.argv) > 1 else {}
    peers = peer_times()
    # Each ratio is of the same work: the frame a user sees also draws 10 iso lines the peer has
    # none of, so it is printed with its time alone, and its ratio is that of the frame without them.
    if ours.get("frame2d/64") is not None:
        print(f"frame2d/64 with 10 iso lines (no peer draws them): ours {ours['frame2d/64']:.3f} ms")
    names = ("weights/64", "weights/128", "weights/256", "frame2d/64/no_iso_lines", "frame3d/64")
    for name in names:
        print_ratio(name, ours.get(name), peers.get(name.replace("/no_iso_lines", "")), "scipy")


if __name__ == "__main__":
    main()
