#!/usr/bin/env bash
# make bench, after the build: every benchmark program, then every numpy or scipy peer (which runs
# its benchmark program itself, taking turns with it). Each run has a time limit, so that a
# benchmark that hangs fails the command instead of stopping it; the command fails when any
# benchmark or peer fails, and names them at the end.
#   scripts/run-benchmarks.sh [BUILD] [--check]   (--check: only what the benchmarks need, below)
set -uo pipefail
build=${1:-build-release}
check_only=${2:-}
limit=${BENCH_TIMEOUT:-1200}
cd "$(dirname "$0")/.."
shopt -s nullglob
# What the benchmarks and their peers read besides the build, checked before the first one runs, so
# that a clone without it fails at once and names everything missing (not after half an hour of
# other benchmarks). The shared data folder is the one the tests read (../shared/data beside the
# clone, or QEX_SHARED_DATA_DIR), as the benchmark build was configured with it.
missing=()
data=${QEX_SHARED_DATA_DIR:-$(sed -n 's/^QEX_SHARED_DATA_DIR:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)}
data=${data:-../shared/data}
ctf=ctf/testdata_ctf_short_discontinuous.ds/testdata_ctf_short_discontinuous.meg4
[ -f "$data/$ctf" ] || missing+=("the shared CTF data set $data/$ctf (formats_vendor_bench)")
if [ ! -x /usr/bin/python3 ]; then
  missing+=("Debian's /usr/bin/python3 (every numpy, scipy, MNE, neo, scikit-learn and statsmodels peer)")
else
  # module, Debian package, who needs it
  while read -r module package users; do
    /usr/bin/python3 -c "import $module" 2>/dev/null || missing+=("$package for /usr/bin/python3 ($users)")
  done <<'NEEDS'
numpy python3-numpy every *_numpy.py and *_scipy.py peer, trainer_csp_bench, infomax_step_bench, infomax_run_bench
scipy python3-scipy every *_scipy.py peer, trainer_csp_bench
mne python3-mne infomax_step_bench, infomax_run_bench, formats_readers_bench, formats_vendor_bench, viewers_loadchn_bench
neo python3-neo formats_bci2000_events_bench, formats_readers_bench
sklearn python3-sklearn componentsplitter_fastica_bench
statsmodels python3-statsmodels vxengine_swlda_bench
NEEDS
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "make bench: missing, so no benchmark was run:" >&2
  printf '  %s\n' "${missing[@]}" >&2
  exit 1
fi
[ "$check_only" = --check ] && exit 0
echo "make bench: every ratio is ours / peer, of the times the same work takes (below 1: ours is faster)."
echo "Google Benchmark's line \"***WARNING*** Library was built as DEBUG\" is about Debian's build of the"
echo "benchmark library itself (its package is built so), not about this build, which is optimised."
failed=()
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# A benchmark that skips with an error (a peer that failed, a file not written) still ends with
# status 0: the library's "ERROR OCCURRED" line in its output counts as a failure too.
run() {
  local what=$1 status=0
  shift
  timeout --kill-after=30 "$limit" "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if [ $status -eq 0 ] && grep -q "ERROR OCCURRED" "$log"; then
    echo "make bench: $what reported an error (ERROR OCCURRED above)." >&2
    failed+=("$what (ERROR OCCURRED)")
  elif [ $status -eq 124 ] || [ $status -eq 137 ]; then
    echo "make bench: $what did not end within $limit s (BENCH_TIMEOUT) and was stopped." >&2
    failed+=("$what (time limit)")
  elif [ $status -ne 0 ]; then
    echo "make bench: $what failed (exit status $status)." >&2
    failed+=("$what (exit status $status)")
  fi
}
benches=("$build"/bench/*_bench)
if [ ${#benches[@]} -eq 0 ]; then
  echo "make bench: no benchmark program in $build/bench." >&2
  exit 1
fi
for b in "${benches[@]}"; do
  [ -x "$b" ] || continue
  run "$(basename "$b")" "$b"
done
for p in bench/*_numpy.py bench/*_scipy.py; do
  b=$build/bench/$(basename "$p" .py | sed 's/_[a-z]*$/_bench/')
  if [ ! -x "$b" ]; then
    echo "make bench: the peer $(basename "$p") has no benchmark program $b." >&2
    failed+=("$(basename "$p") (no program)")
    continue
  fi
  run "$(basename "$p")" /usr/bin/python3 "$p" "$b"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "make bench: ${#failed[@]} failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  exit 1
fi
echo "make bench: every benchmark and peer ran."
