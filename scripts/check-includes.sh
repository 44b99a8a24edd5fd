#!/usr/bin/env bash
# Every unit of src/ and bench/ compiled on its own includes by a second compiler: gcc, syntax only,
# no precompiled header, and by default for arm64 (Debian's cross compiler aarch64-linux-gnu-g++;
# QEX_SECOND_CXX names another). The clang build precompiles Qt's widget headers into each unit
# and compiles the libraries' units in batches (unity builds), which hides an include a unit
# forgets; make bench builds with gcc and would stop there, and a unit that builds only on x86-64
# would stop the build on an arm64 board.
# Reads the unit list and flags of the clang build's compile_commands.json (of BUILD; ROOT is the
# checkout, by default this script's): a batch of a unity build stands for the units it includes,
# each compiled on its own with the batch's flags, and a unit compiled with the same flags for
# several targets is compiled once. The compiler cache keeps the results, so a second run only
# looks at what changed. Usage: check-includes.sh BUILD JOBS [ROOT]
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
root=${3:-$(cd "$(dirname "$0")/.." && pwd)}
gxx=${QEX_SECOND_CXX:-aarch64-linux-gnu-g++}
if ! command -v "$gxx" >/dev/null; then
  echo "check-includes: $gxx is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi
launcher=""
command -v ccache >/dev/null && launcher=ccache
list=$(mktemp)
failed=$(mktemp -d)
trap 'rm -rf "$list" "$failed"' EXIT

python3 - "$build/compile_commands.json" "$root" "$gxx" "$launcher" > "$list" <<'EOF'
import json, os, re, shlex, sys
db, root, gxx, launcher = sys.argv[1:5]
keep_prefix = ("-D", "-I", "-isystem", "-std=")
seen = set()
for entry in json.load(open(db)):
    src = entry["file"]
    units = [src]
    args = entry.get("arguments") or shlex.split(entry["command"])
    if re.search(r"/unity/[^/]+/batch_[0-9]+\.cpp$", src):
        # A batch of a unity build: the units it includes, one by one, each found as the
        # batch's compiler finds it (through the batch's -iquote folders).
        path = src if os.path.isabs(src) else os.path.join(entry["directory"], src)
        quoted = [a[len("-iquote"):] for a in args if a.startswith("-iquote") and len(a) > 7]
        units = []
        for inc in re.findall(r'^#include "([^"]+)"', open(path).read(), re.M):
            found = [os.path.join(d, inc) for d in quoted if os.path.exists(os.path.join(d, inc))]
            units.append(found[0] if found else inc)
    flags = []
    it = iter(args[1:])
    for a in it:
        if a in ("-isystem", "-I", "-D"):
            flags += [a, next(it)]
        elif a.startswith(keep_prefix):
            flags.append(a)
    for unit in units:
        rel = unit[len(root) + 1:] if unit.startswith(root + "/") else None
        if rel is None or not (rel.startswith("src/") or rel.startswith("bench/")):
            continue
        out = [launcher] if launcher else []
        out += [gxx, "-fsyntax-only", "-w"] + flags + [unit]
        key = (entry["directory"], tuple(out))
        if key in seen:
            continue
        seen.add(key)
        # One line a unit: the directory, then the command, NUL-free and shell-quoted.
        print(entry["directory"] + "\t" + rel + "\t" + shlex.join(out))
EOF

count=$(wc -l < "$list")
export failed
run_unit() {
  local dir=$1 rel=$2 cmd=$3
  if ! (cd "$dir" && eval "$cmd") > "$failed/$(echo "$rel" | tr / _).log" 2>&1; then
    echo "$rel" >> "$failed/units"
  else
    rm -f "$failed/$(echo "$rel" | tr / _).log"
  fi
}
export -f run_unit
tr '\n' '\0' < "$list" | xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'"'\t'"'"' read -r d r c <<< "$1"; run_unit "$d" "$r" "$c"' _ {}

if [ -s "$failed/units" ]; then
  n=$(wc -l < "$failed/units")
  echo "check-includes: $n of $count units do not compile with $gxx on their own includes:" >&2
  sort "$failed/units" | while read -r rel; do
    echo "--- $rel" >&2
    head -20 "$failed/$(echo "$rel" | tr / _).log" >&2
  done
  exit 1
fi
echo "check-includes: $count units of src/ and bench/ compile with $gxx on their own includes"
