#!/usr/bin/env bash
# make test: one sanitizer build (tests, fuzz targets and programs from the same objects), then a
# bounded fuzz session and every test, while every unit of src/ and bench/ is compiled on its own
# includes by gcc (syntax only) beside them. Says how long each step took; the gcc pass's verdict
# and the times close the output, after the tests' summary.
#
# The gcc pass runs at the lowest priority: the fuzz session keeps its processors and the tests
# theirs, and the pass takes the time they leave (the tests wait for windows, and for programs
# to come to rest, about a quarter of the time). It ends on its own after the tests when they
# left it too little; make test fails when either fails.
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
fuzz_seconds=${3:-120}
cd "$(dirname "$0")/.."

start=$(date +%s)
bash scripts/configure.sh "$build"
flock "$build/.qex-build.lock" cmake --build "$build" -j "$jobs"
built=$(date +%s)

# Its own session (setsid), so that a make test that stops early stops the pass's compilers too; a
# kernel that groups the processes of a session for its scheduler (autogroups) gives the whole new
# session the lowest priority as well, as nice alone would only rank it within that session.
check=$(mktemp -d)
setsid -w nice -n 19 bash -c 'echo 19 >/proc/self/autogroup 2>/dev/null || true
  bash scripts/check-includes.sh "$1" "$2" >"$3/log" 2>&1; echo $? >"$3/status"; date +%s >"$3/end"' \
  _ "$build" "$jobs" "$check" &
check_pid=$!
trap 'kill -- -$check_pid 2>/dev/null || true; rm -rf "$check"' EXIT

bash scripts/run-fuzzers.sh "$build" "$fuzz_seconds"
fuzzed=$(date +%s)
echo "make test: build $((built - start)) s, fuzz run $((fuzzed - built)) s on $jobs jobs; the tests follow, the gcc pass beside them"
tests_status=0
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600) || tests_status=$?
tested=$(date +%s)

wait $check_pid || true
trap 'rm -rf "$check"' EXIT
cat "$check/log"
check_status=$(cat "$check/status" 2>/dev/null || echo 1)
check_end=$(cat "$check/end" 2>/dev/null || date +%s)
end=$((check_end > tested ? check_end : tested))
echo "make test: build $((built - start)) s, fuzz run $((fuzzed - built)) s, tests $((tested - fuzzed)) s;" \
  "gcc include check $((check_end - built)) s from the build's end, $((end - tested)) s of it after the tests; $((end - start)) s in all"
[ "$check_status" -eq 0 ] || echo "make test: the gcc include check failed" >&2
[ "$tests_status" -eq 0 ] || echo "make test: the tests failed (ctest status $tests_status)" >&2
[ "$tests_status" -eq 0 ] || exit "$tests_status"
exit "$check_status"
