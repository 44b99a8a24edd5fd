#!/usr/bin/env bash
# Runs the README's documented run scripts on one recording, as a user would:
#   run_on_recording.sh SOURCE BUILD RECORDING [cut]
# run-workbench.sh opens it in the recording viewer (the walk of
# walk-recordings.sh does this for every recording) and run-average-viewer.sh
# in the average viewer. With "cut", a BrainVision recording is first copied with
# its sample file cut to half, so that its markers run past its data and the
# workbench warns about it: the scripts must answer the box and go on. With
# "renamed", its header is copied under another name (NAME_v2.vhdr) that still
# names the data and marker files it had, as recorders write a second header
# for one recording: the scripts must follow the header to those files. With "lasting", the
# trigger's markers are copied as events with a duration (5 samples): the average viewer's script
# must average them from their onsets, as it does the spots, and so give the picture of the
# viewer's page.
# Each script must end well and leave its screenshot; the boxes met are printed.
set -euo pipefail
source=$1 build=$2 recording=$3 mode=${4:-}
for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "No $tool: bash scripts/setup.sh installs it." >&2; exit 1; }
done
# A clone without the shared recordings beside it skips, as the other tests of those
# recordings do; under CI a missing recording is a failure.
if [ ! -f "$recording" ]; then
  echo "Missing shared recording: $recording (QEX_SHARED_DATA_DIR names the folder)." >&2
  if [ -n "${CI:-}" ]; then exit 1; fi
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$source/scripts/recording-files.sh"
stem=$(basename "${recording%.*}")
case "$mode" in
  cut)
    copy_recording "$recording" "$work"
    eeg="$work/$(sed -n 's/^DataFile=\(.*\)\r\?$/\1/p' "$recording" | tr -d '\r')"
    truncate -s $(($(stat -c %s "$eeg") / 2)) "$eeg"
    recording="$work/$stem.vhdr"
    ;;
  lasting)
    copy_recording "$recording" "$work"
    marks="$work/$(sed -n 's/^MarkerFile=\(.*\)\r\?$/\1/p' "$recording" | tr -d '\r')"
    sed -i 's/^\(Mk[0-9]*=[^,]*,S255,[0-9]*\),[01],/\1,5,/' "$marks"
    grep -q '^Mk[0-9]*=[^,]*,S255,[0-9]*,5,' "$marks" || { echo "No S255 marker to make lasting." >&2; exit 1; }
    recording="$work/$stem.vhdr"
    cd "$work"
    unset DISPLAY WAYLAND_DISPLAY QEX_XVFB_SERVER
    QEX_SHOT="$work/averages.png" bash "$source/scripts/run-average-viewer.sh" "$build" "$recording" S255
    bash "$source/scripts/compare-docs-picture.sh" AverageViewer "$work/averages.png"
    echo "The average viewer's script averaged the events with a duration of $recording."
    exit 0
    ;;
  renamed)
    mkdir "$work/recording"
    copy_recording "$recording" "$work/recording"
    mv "$work/recording/$stem.vhdr" "$work/recording/${stem}_v2.vhdr"
    recording="$work/recording/${stem}_v2.vhdr"
    ;;
esac
export QEX_BOXES="$work/boxes"
cd "$work"
# Under Xvfb whatever display the caller has; each script's X server picks a free number itself.
unset DISPLAY WAYLAND_DISPLAY QEX_XVFB_SERVER
QEX_SHOT="$work/traces.png" bash "$source/scripts/run-workbench.sh" "$build" "$recording"
test -s "$work/traces.png"
# The BrainVision test recording is averaged at S255, as its docs picture shows; any other at the
# event it holds most often (spot or lasting, as the workbench lists it) of which one trial window
# (-100 ms to 400 ms) lies in recorded data, so that the script has a trial to average. A
# recording without such an event must make the script fail in words, with status 1.
trigger=S255
if ! grep -q '^Mk[0-9]*=[^,]*,S255,' "${recording%.*}.vmrk" 2>/dev/null; then
  trigger=$(XDG_CONFIG_HOME="$work/profile" XDG_DATA_HOME="$work/profile" "$build/bin/QexStudio" \
    --list-events "$recording" 2>/dev/null | awk -F'\t' '
    $1 == "rate" { rate = $2 + 0; pre = int(-100 * rate / 1000); length_ = int(500 * rate / 1000) + 1; next }
    $1 == "stretch" { n++; b[n] = $4 + 0; e[n] = $4 + int($3 * rate + 0.5); next }
    $1 == "spot" || $1 == "lasting" { count[$5]++; first = $4 + pre; last = first + length_ - 1
      for (i = 1; i <= n; i++) if (first >= b[i] && last < e[i]) fits[$5] = 1 }
    END { for (t in count) if (t != "New Segment" && fits[t] && count[t] > best) { best = count[t]; name = t }
          print name }')
fi
if [ -z "$trigger" ]; then
  status=0
  QEX_SHOT="$work/averages.png" bash "$source/scripts/run-average-viewer.sh" "$build" "$recording" S255 \
    2>"$work/refusal" || status=$?
  cat "$work/refusal" >&2
  if [ $status -ne 1 ] || ! grep -q "has no event S255\|would show no trial" "$work/refusal"; then
    echo "The average viewer's script did not refuse in words a recording without an event to average." >&2
    exit 1
  fi
  echo "Both scripts ran on $recording; it holds no event to average, as the average viewer's script said."
  exit 0
fi
QEX_SHOT="$work/averages.png" bash "$source/scripts/run-average-viewer.sh" "$build" "$recording" "$trigger"
test -s "$work/averages.png"
if [ "$mode" = cut ] && [ ! -d "$work/boxes" ]; then
  echo "The cut recording showed no warning box." >&2
  exit 1
fi
# The two viewers' pages show these two pictures of the BrainVision test recording.
if [ -z "$mode" ] && [ "$(basename "$(dirname "$recording")")/$(basename "$recording")" = brainvision/test.vhdr ]; then
  bash "$source/scripts/compare-docs-picture.sh" RecordingViewer "$work/traces.png"
  bash "$source/scripts/compare-docs-picture.sh" AverageViewer "$work/averages.png"
fi
echo "Both scripts ran on $recording."
