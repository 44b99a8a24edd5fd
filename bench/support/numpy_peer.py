"""Times a numpy peer warm and, given its benchmark program as the first
argument, runs the program and prints the ratio ours / numpy (below 1: the C++
code is faster): the program's median time when it repeats its runs (three
repetitions unless bench_args say otherwise), else its one run's."""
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
        runs = json.loads(out.stdout)["benchmarks"]
        # With repetitions, the library's median of them, as the program's own ratio lines take it.
        medians = [b for b in runs if b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"]
        bench = medians[0] if medians else runs[0]
        cpp_ms = bench["real_time"] if bench["time_unit"] == "ms" else bench["real_time"] / 1e6
        print_ratio(name, cpp_ms, numpy_ms, "numpy")
