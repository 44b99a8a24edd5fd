#!/usr/bin/env bash
# Configures one of the two build folders:
#   configure.sh build            the tree of make test: clang with AddressSanitizer and
#                                 UndefinedBehaviorSanitizer, fuzz targets linked from the same
#                                 objects as the tests
#   configure.sh build-release release
#                                 the optimised tree of make run, make bench, make install and
#                                 make deb: gcc, CMake's Release build type, no sanitizers, no tests
#
# A build folder already configured with these options, by the same compiler and CMake, and for
# the same shared data folder (whose recordings the tests are made from) is left as it is: the
# build itself runs CMake again when a CMakeLists.txt or a globbed folder changes. The options and
# what they depend on are kept in the build folder (qex-configure.stamp).
set -euo pipefail
build=${1:-build}
kind=${2:-sanitize}
cd "$(dirname "$0")/.."
case "$kind" in
  sanitize)
    cc=clang cxx=clang++
    # Line tables are all the sanitizers' reports need (function, file and line of every frame,
    # inlined ones too), and compile, link and cache faster than full debug information; for a
    # debugger's view of variables, configure by hand with -g.
    debug='-O1 -gline-tables-only'
    options=(-G Ninja -DCMAKE_BUILD_TYPE=Debug -DQEX_SANITIZE=ON -DQEX_FUZZ=ON
      "-DCMAKE_CXX_FLAGS_DEBUG=$debug" "-DCMAKE_C_FLAGS_DEBUG=$debug")
    cache_lines=('CMAKE_GENERATOR:INTERNAL=Ninja' 'CMAKE_BUILD_TYPE:STRING=Debug' 'QEX_SANITIZE:BOOL=ON'
      'QEX_FUZZ:BOOL=ON' "CMAKE_CXX_FLAGS_DEBUG:STRING=$debug" "CMAKE_C_FLAGS_DEBUG:STRING=$debug") ;;
  release)
    cc=gcc cxx=g++
    options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DQEX_SANITIZE=OFF -DQEX_FUZZ=OFF -DQEX_TESTS=OFF)
    cache_lines=('CMAKE_GENERATOR:INTERNAL=Ninja' 'CMAKE_BUILD_TYPE:STRING=Release' 'QEX_SANITIZE:BOOL=OFF'
      'QEX_FUZZ:BOOL=OFF' 'QEX_TESTS:BOOL=OFF') ;;
  *) echo "configure.sh: the second argument is sanitize or release, not $kind" >&2; exit 1 ;;
esac
mkdir -p "$build"
# Runs side by side (make run of several programs at once) configure one at a time.
exec 9>"$build/.qex-configure.lock"
flock 9

shared=${QEX_SHARED_DATA_DIR:-$PWD/../shared/data}
stamp_text() {
  printf '%s\n' "${options[@]}"
  for tool in "$cc" "$cxx" cmake ninja; do
    printf '%s %s\n' "$tool" "$(stat -L -c '%s %Y' "$(command -v "$tool")" 2>/dev/null)"
  done
  echo "shared data: ${QEX_SHARED_DATA_DIR:-}"
  # A clone without the shared folder beside it configures all the same: the tests that need
  # its recordings say so (and fail under CI).
  { find -L "$shared" -type f -printf '%P\n' 2>/dev/null || true; } | sort
}
# The cache still holds these options (a hand-run cmake may have changed them since).
cache_holds_options() {
  local cache="$build/CMakeCache.txt" line
  for line in "${cache_lines[@]}"; do
    grep -qxF -- "$line" "$cache" || return 1
  done
  grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*/$cxx\$" "$cache"
}
stamp="$build/qex-configure.stamp"
now=$(stamp_text | md5sum)
if [ -f "$build/CMakeCache.txt" ] && [ -f "$build/build.ninja" ] && [ -f "$stamp" ] &&
  [ "$(cat "$stamp")" = "$now" ] && cache_holds_options; then
  exit 0
fi
rm -f "$stamp"
# A build folder configured earlier with another compiler is configured afresh (its objects stay
# in the compiler cache).
if [ -f "$build/CMakeCache.txt" ] && ! grep -q "^CMAKE_CXX_COMPILER:.*/$cxx\$" "$build/CMakeCache.txt"; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
CC=$cc CXX=$cxx cmake -S . -B "$build" "${options[@]}" >/dev/null
echo "$now" >"$stamp"
