#!/usr/bin/env bash
# Takes every picture of docs/images/ again from the programs of the build's program folder, as
# they are now, the way the pages say they were taken:
#   bash scripts/docs-pictures.sh [build] [Name ...]
# QexStudio.png is the workbench with the bundled sample open (run-workbench.sh, as make run
# does), RecordingViewer.png the workbench with the BrainVision test recording of the shared data
# folder open, AverageViewer.png its averages (run-average-viewer.sh), and every other picture the
# first window of the program of its name alone (run-program.sh). Names given after the build
# folder take only those pictures. The pictures are taken side by side, each under an X server of
# its own (QEX_PICTURE_JOBS at a time, by default half the processors); a picture replaces the old
# one only when its run ended well, and the script fails naming every run that did not.
set -uo pipefail
build=${1:-build}
shift || true
cd "$(dirname "$0")/.." || exit 1
[ -d "$build/bin" ] || { echo "No program folder $build/bin: build first (make programs)." >&2; exit 1; }
build=$(cd "$build" && pwd)
data=${QEX_SHARED_DATA_DIR:-../shared/data}
images=docs/images
jobs=${QEX_PICTURE_JOBS:-$(($(nproc) / 2 > 0 ? $(nproc) / 2 : 1))}
if [ $# -gt 0 ]; then
  names=("$@")
else
  mapfile -t names < <(find "$images" -maxdepth 1 -name '*.png' -printf '%f\n' | sed 's/\.png$//' | sort)
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QEX_XVFB_SERVER
. "$(dirname "$0")/docs-picture-colours.sh"

take() {
  local name=$1 shot="$work/$1.png" log="$work/$1.log"
  case "$name" in
    QexStudio) QEX_SHOT="$shot" bash scripts/run-workbench.sh "$build" ;;
    RecordingViewer) QEX_SHOT="$shot" bash scripts/run-workbench.sh "$build" "$(cd "$data/brainvision" && pwd)/test.vhdr" ;;
    AverageViewer) QEX_SHOT="$shot" bash scripts/run-average-viewer.sh "$build" "$data/brainvision/test.vhdr" S255 ;;
    *) QEX_SHOT="$shot" bash scripts/run-program.sh "$build" "$name" ;;
  esac >"$log" 2>&1 && [ -s "$shot" ] && echo ok >"$work/$name.status"
}

for name in "${names[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  take "$name" &
done
wait

failed=0
for name in "${names[@]}"; do
  if [ -f "$work/$name.status" ]; then
    docs_picture_colours "$work/$name.png" "$images/$name.png"
    echo "$images/$name.png"
  else
    echo "$name: no picture taken; the old one stays." >&2
    sed 's/^/  /' "$work/$name.log" >&2
    failed=1
  fi
done
exit $failed
