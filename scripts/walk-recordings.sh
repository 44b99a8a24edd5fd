#!/usr/bin/env bash
# Opens every recording of the shared data folder in the workbench, one run
# each, the way a user does (File > "EEG Mode Open", the file dialog), and saves
# a screenshot of each trace window to screenshots/walk/, with one of the empty
# workbench before the first open. For a person to look at:
#   bash scripts/walk-recordings.sh build [../shared/data]
set -uo pipefail
build=${1:-build}
data=${2:-../shared/data}
if [ ! -d "$data" ]; then
  echo "No recordings in $data." >&2
  exit 1
fi
out="$(pwd)/screenshots/walk"
# Always under a server of its own: with a display the run script starts an
# empty workbench for the user instead of opening the file and taking a picture.
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$out"
# The recordings a driver reads; a CTF data set opens by its sample file.
mapfile -t files < <(find -L "$data" -type f \( -iname '*.edf' -o -iname '*.bdf' -o -iname '*.gdf' -o -iname '*.vhdr' \
  -o -iname '*.cnt' -o -iname '*.raw' -o -iname '*.meg4' -o -iname '*.dat' \) | sort)
first=1
status=0
for f in "${files[@]}"; do
  rel=${f#"$data"/}
  shot="$out/$(echo "$rel" | tr '/' '_').png"
  start=""
  if [ -n "$first" ]; then start="$out/start.png"; first=""; fi
  echo "== $rel"
  QEX_SHOT="$shot" QEX_START_SHOT="$start" \
    bash "$(dirname "$0")/run-workbench.sh" "$build" "$(cd "$(dirname "$f")" && pwd)/$(basename "$f")" || status=1
done
echo "Screenshots: $out"
exit $status
