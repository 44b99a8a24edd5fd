"""Times a numpy peer warm and, given its benchmark program as the first
argument, runs the program and prints the ratio ours / numpy (below 1: the C++
code is faster)."""
import json
import subprocess
import sys
import timeit

from ratio_line import print_ratio


def report(name, work, runs, bench_args=()):
    numpy_ms = min(timeit.repeat(work, number=runs, repeat=5)) / runs * 1e3
    print("numpy %s: %.3f ms" % (name, numpy_ms))
    if len(sys.argv) > 1:
        out = subprocess.run([sys.argv[1], "--benchmark_format=json", *bench_args], capture_output=True,
                             text=True, check=True)
        bench = json.loads(out.stdout)["benchmarks"][0]
        cpp_ms = bench["real_time"] if bench["time_unit"] == "ms" else bench["real_time"] / 1e6
        print_ratio(name, cpp_ms, numpy_ms, "numpy")
