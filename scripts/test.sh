#!/usr/bin/env bash
# make test: one sanitizer build (tests, fuzz targets and programs from the same objects),
# every unit of src/ and bench/ compiled on its own includes by gcc (syntax only), a bounded
# fuzz session, then every test. Says how long each step took; the tests'
# summary and time close the output.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
fuzz_seconds=${3:-120}
cd "$(dirname "$0")/.."

start=$(date +%s)
bash scripts/configure.sh "$build"
flock "$build/.qex-build.lock" cmake --build "$build" -j "$jobs"
built=$(date +%s)
bash scripts/check-includes.sh "$build" "$jobs"
checked=$(date +%s)
bash scripts/run-fuzzers.sh "$build" "$fuzz_seconds"
fuzzed=$(date +%s)
echo "make test: build $((built - start)) s, gcc include check $((checked - built)) s, fuzz run $((fuzzed - checked)) s on $jobs jobs; the tests follow"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
