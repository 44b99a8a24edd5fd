#!/usr/bin/env bash
# A short, bounded session of every fuzz target, each seeded with its corpus
# folder (fuzz/corpus/<target>/) and any files it lists in fuzz/corpus/<target>.seeds.
# Usage: run-fuzzers.sh BUILD [SECONDS]. SECONDS (default 120) is the length of the whole
# session: targets run side by side, one a processor (FUZZ_JOBS), and each gets the same share
# of SECONDS x processors (libFuzzer's -max_total_time), at least FUZZ_MIN_SECONDS (default 2),
# so a small machine fuzzes each target for less time rather than for longer.
set -euo pipefail
build=${1:-build}
session=${2:-120}
jobs=${FUZZ_JOBS:-$(nproc)}
least=${FUZZ_MIN_SECONDS:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
shopt -s nullglob
targets=("$build"/fuzz/*_fuzz)
if [ ${#targets[@]} -eq 0 ]; then echo "fuzz: no targets"; exit 0; fi
seconds=$((session * jobs / ${#targets[@]}))
[ "$seconds" -ge "$least" ] || seconds=$least
echo "fuzz: ${#targets[@]} targets, $seconds s each, $jobs side by side"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_one() {
  local t=$1 name corpus
  name=$(basename "$t")
  corpus="$work/$name"
  mkdir -p "$corpus" "$work/$name.artifacts"
  [ -d "$root/fuzz/corpus/$name" ] && cp -r "$root/fuzz/corpus/$name/." "$corpus/" 2>/dev/null || true
  if [ -f "$root/fuzz/corpus/$name.seeds" ]; then
    while read -r seed; do
      [ -n "$seed" ] || continue
      f="$root/$seed"
      [ -f "$f" ] && cp "$f" "$corpus/" || true
    done < "$root/fuzz/corpus/$name.seeds"
  fi
  if "$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$work/$name.artifacts/" "$corpus" >"$work/$name.log" 2>&1; then
    echo ok >"$work/$name.status"
  else
    echo failed >"$work/$name.status"
  fi
}

for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_one "$t" &
done
wait

failed=0
for t in "${targets[@]}"; do
  name=$(basename "$t")
  if [ "$(cat "$work/$name.status" 2>/dev/null)" = ok ]; then
    echo "fuzz: $name ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$name.log" | grep -o '[0-9]*$' || echo '?') runs)"
  else
    echo "fuzz: $name FAILED"; tail -n 40 "$work/$name.log"; failed=1
    # The input that failed outlives the session: run the target on it to see the fault again.
    kept="$build/fuzz-failures/$name"
    mkdir -p "$kept" && cp -r "$work/$name.artifacts/." "$kept/" 2>/dev/null || true
    echo "fuzz: $name's failing input is kept in $kept/ (run $t on it to see the fault again)"
  fi
done
exit $failed
