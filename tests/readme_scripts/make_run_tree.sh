#!/usr/bin/env bash
# make run builds and starts the optimised tree (build-release/, gcc, Release, no sanitizers) and
# never the tests' sanitizer build; make bench and make install build that same tree. Checked on
# the commands make would run (make -n), since building the second tree here would take as long
# as the tests' own build:
#   make_run_tree.sh SOURCE
set -euo pipefail
source=$1
unset MAKEFLAGS MFLAGS MAKELEVEL
fail() { echo "$1" >&2; echo "--- make -n $2:" >&2; cat "$3" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for goal in run bench install deb; do
  make -n -C "$source" "$goal" >"$out" 2>&1
  grep -q 'scripts/configure.sh build-release release' "$out" ||
    fail "make $goal does not configure the optimised tree build-release." "$goal" "$out"
  ! grep -q 'configure.sh build\( \|$\)' "$out" || fail "make $goal configures the sanitizer tree." "$goal" "$out"
done
make -n -C "$source" run >"$out" 2>&1
grep -q 'cmake --build build-release .*--target programs' "$out" || fail "make run does not build the optimised programs." run "$out"
grep -q 'scripts/run-program.sh build-release' "$out" || fail "make run does not start the optimised tree." run "$out"
echo "make run, make bench, make install and make deb build the optimised tree build-release."
