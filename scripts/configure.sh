#!/usr/bin/env bash
# Configures the one build of make run, make build and make test: clang with AddressSanitizer and
# UndefinedBehaviorSanitizer, fuzz targets linked from the same objects as the tests.
set -euo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."
# A build folder configured earlier with another compiler is configured afresh (its objects stay
# in the compiler cache).
if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++' "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEX_SANITIZE=ON -DQEX_FUZZ=ON \
  -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" -DCMAKE_C_FLAGS_DEBUG="-O1 -g" >/dev/null
