#!/usr/bin/env bash
# Runs the README's documented run scripts on one recording, as a user would:
#   run_on_recording.sh SOURCE BUILD RECORDING [cut]
# run-workbench.sh opens it in the recording viewer (the walk of
# walk-recordings.sh does this for every recording) and run-average-viewer.sh
# in the average viewer. With "cut", a BrainVision recording is first copied with
# its sample file cut to half, so that its markers run past its data and the
# workbench warns about it: the scripts must answer the box and go on.
# Each script must end well and leave its screenshot; the boxes met are printed.
set -euo pipefail
source=$1 build=$2 recording=$3 mode=${4:-}
for tool in xvfb-run xdotool import; do
  command -v "$tool" >/dev/null || { echo "No $tool: bash scripts/setup.sh installs it." >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$mode" = cut ]; then
  stem=$(basename "${recording%.*}")
  cp "$(dirname "$recording")/$stem".* "$work/"
  eeg="$work/$stem.eeg"
  truncate -s $(( $(stat -c %s "$eeg") / 2 )) "$eeg"
  recording="$work/$stem.vhdr"
fi
export QEX_BOXES="$work/boxes"
cd "$work"
# Under Xvfb whatever display the caller has; QEX_XVFB_SERVER, when set, numbers this test's X
# servers (one for each script: a server just ended may still hold its number for a moment).
unset DISPLAY WAYLAND_DISPLAY
server=${QEX_XVFB_SERVER:-}
QEX_XVFB_SERVER=$server QEX_SHOT="$work/traces.png" QEX_SETTLE=1 bash "$source/scripts/run-workbench.sh" "$build" "$recording"
test -s "$work/traces.png"
QEX_XVFB_SERVER=${server:+$((server + 100))} QEX_SHOT="$work/averages.png" QEX_SETTLE=1 bash "$source/scripts/run-average-viewer.sh" "$build" "$recording" S255
test -s "$work/averages.png"
if [ "$mode" = cut ] && [ ! -d "$work/boxes" ]; then
  echo "The cut recording showed no warning box." >&2
  exit 1
fi
echo "Both scripts ran on $recording."
