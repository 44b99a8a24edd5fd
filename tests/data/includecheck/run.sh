#!/usr/bin/env bash
# The include check on a small tree: of two units, it names the one that uses a header it does
# not include, and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/src" "$work/src"
mkdir "$work/build"
cat > "$work/build/compile_commands.json" <<JSON
[
 {"directory": "$work/build", "file": "$work/src/forgets.cpp",
  "command": "/usr/bin/clang++ -I$work/src -O1 -Xclang -include-pch -Xclang pch/widgets.pch -std=c++20 -o forgets.o -c $work/src/forgets.cpp"},
 {"directory": "$work/build", "file": "$work/src/whole.cpp",
  "command": "/usr/bin/clang++ -I$work/src -O1 -std=c++20 -o whole.o -c $work/src/whole.cpp"}
]
JSON
status=0
CCACHE_DISABLE=1 bash "$check" "$work/build" 2 "$work" 2>&1 || status=$?
echo "exit status $status"
