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
# The BrainVision test recording is averaged at S255, as its docs picture shows; a recording
# without S255 markers (the ANT exports hold only their impedance markers) at the marker it
# holds most often, so that the script has events to average.
trigger=S255
if [ "${recording##*.}" = vhdr ]; then
  marks="$(dirname "$recording")/$(sed -n 's/^MarkerFile=\(.*\)\r\?$/\1/p' "$recording" | tr -d '\r')"
  if ! grep -q '^Mk[0-9]*=[^,]*,S255,' "$marks"; then
    trigger=$(awk -F, '/^Mk[0-9]*=/ && $1 !~ /=New Segment$/ && $2 != "" { n[$2]++ }
      END { for (t in n) if (n[t] > best) { best = n[t]; name = t } print name }' "$marks")
  fi
fi
QEX_SHOT="$work/averages.png" bash "$source/scripts/run-average-viewer.sh" "$build" "$recording" "${trigger:-S255}"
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
