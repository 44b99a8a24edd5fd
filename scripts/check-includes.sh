#!/usr/bin/env bash
# Every unit of src/ and bench/ compiled on its own includes by the second compiler (gcc,
# syntax only, no precompiled header): the clang build precompiles Qt's widget headers into each
# unit, which hides an include a unit forgets; make bench builds with gcc and would stop there.
# Reads the unit list and flags of the clang build's compile_commands.json (of BUILD; ROOT is the
# checkout, by default this script's); the compiler cache keeps the results, so a second run only
# looks at what changed. Usage: check-includes.sh BUILD JOBS [ROOT]
set -euo pipefail
build=${1:-build}
jobs=${2:-$(nproc)}
root=${3:-$(cd "$(dirname "$0")/.." && pwd)}
gxx=${QEX_SECOND_CXX:-g++}
if ! command -v "$gxx" >/dev/null; then
  echo "check-includes: $gxx is not installed" >&2
  exit 1
fi
launcher=""
command -v ccache >/dev/null && launcher=ccache
list=$(mktemp)
failed=$(mktemp -d)
trap 'rm -rf "$list" "$failed"' EXIT

python3 - "$build/compile_commands.json" "$root" "$gxx" "$launcher" > "$list" <<'EOF'
import json, shlex, sys
db, root, gxx, launcher = sys.argv[1:5]
keep_prefix = ("-D", "-I", "-isystem", "-std=")
for entry in json.load(open(db)):
    src = entry["file"]
    rel = src[len(root) + 1:] if src.startswith(root + "/") else None
    if rel is None or not (rel.startswith("src/") or rel.startswith("bench/")):
        continue
    args = entry.get("arguments") or shlex.split(entry["command"])
    out = [launcher] if launcher else []
    out += [gxx, "-fsyntax-only", "-w"]
    it = iter(args[1:])
    for a in it:
        if a in ("-isystem", "-I", "-D"):
            out += [a, next(it)]
        elif a.startswith(keep_prefix):
            out.append(a)
    out.append(src)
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
