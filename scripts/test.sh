#!/usr/bin/env bash
# make test: one sanitizer build (tests, fuzz targets and programs from the same objects),
# a bounded fuzz session, then every test. Says how long each step took; the tests'
# summary and time close the output.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
fuzz_seconds=${3:-15}
cd "$(dirname "$0")/.."

start=$(date +%s)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEX_SANITIZE=ON -DQEX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
cmake --build "$build" -j "$jobs"
built=$(date +%s)
bash scripts/run-fuzzers.sh "$build" "$fuzz_seconds"
fuzzed=$(date +%s)
echo "make test: build $((built - start)) s, fuzz run $((fuzzed - built)) s on $jobs jobs; the tests follow"
cd "$build"
ctest --output-on-failure -j "$jobs" --timeout 600
