#!/usr/bin/env bash
# The include check on a small tree, with its default second compiler (gcc for arm64): of three
# units, it names the one that uses a header it does not include (though its batch of a unity build
# compiles) and the one that builds on x86-64 only, and fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$here/src" "$work/src"
mkdir "$work/build"
# forgets.cpp and whole.cpp share a batch of a unity build, whole.cpp first, so the batch itself
# compiles; whole.cpp is compiled for a second target with the same flags too.
mkdir -p "$work/build/unity/lib"
printf '#include "%s"\n' src/whole.cpp src/forgets.cpp > "$work/build/unity/lib/batch_0.cpp"
cat > "$work/build/compile_commands.json" <<JSON
[
 {"directory": "$work/build", "file": "$work/build/unity/lib/batch_0.cpp",
  "command": "/usr/bin/clang++ -I$work/src -O1 -Xclang -include-pch -Xclang pch/widgets.pch -std=c++20 -iquote$work -iquote$work/build -o batch_0.o -c $work/build/unity/lib/batch_0.cpp"},
 {"directory": "$work/build", "file": "$work/src/whole.cpp",
  "command": "/usr/bin/clang++ -I$work/src -O1 -std=c++20 -o whole.o -c $work/src/whole.cpp"},
 {"directory": "$work/build", "file": "$work/src/x86only.cpp",
  "command": "/usr/bin/clang++ -I$work/src -O1 -std=c++20 -o x86only.o -c $work/src/x86only.cpp"}
]
JSON
status=0
CCACHE_DISABLE=1 env -u QEX_SECOND_CXX bash "$check" "$work/build" 2 "$work" 2>&1 || status=$?
echo "exit status $status"
