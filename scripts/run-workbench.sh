#!/usr/bin/env bash
# Starts the workbench from the build's program folder, after writing the
# bundled sample recording (a small native recording) into the build.
#
# Without a display the workbench runs under Xvfb and this script opens the
# sample the way a user does: File > "EEG Mode Open", the file name typed into
# the file dialog, Enter (keystrokes by xdotool). Once the recording's traces
# are shown it saves a screenshot to screenshots/workbench.png and ends the
# workbench again. A recording given as the second argument is opened in place
# of the sample (any format a driver reads): run-workbench.sh build rec.gdf
# QEX_SHOT names the screenshot in place of screenshots/workbench.png;
# QEX_START_SHOT, when set, names a screenshot of the empty workbench taken
# before the recording is opened (the logo and the version lines). The picture
# is taken once the workbench has come to rest after the open (its traces
# painted); QEX_SETTLE, when set, waits that many seconds more.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/QexStudio" ]; then
  echo "The workbench (QexStudio) was not built in $bin." >&2
  exit 1
fi

sample="${2:-$build/samples/sample.qex}"
if [ -z "${2:-}" ] && [ -x "$build/tests/make_sample_recording" ]; then
  mkdir -p "$build/samples"
  # Written again whenever the program that writes it was built anew, so the sample is the one
  # the sources describe.
  if ! [ "$sample" -nt "$build/tests/make_sample_recording" ]; then
    rm -f "$sample" "${sample%.qex}.bin" "${sample%.qex}.bak"
    "$build/tests/make_sample_recording" "$sample"
  fi
  echo "Sample recording: $sample (open it with File > \"EEG Mode Open\")."
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/QexStudio"
fi

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "No display and no $tool: cannot start the workbench here (bash scripts/setup.sh installs it)." >&2
    exit 1
  fi
done
if [ ! -f "$sample" ]; then
  echo "No sample recording to open (build the target make_sample_recording)." >&2
  exit 1
fi
mkdir -p screenshots
shot="${QEX_SHOT:-$(pwd)/screenshots/workbench.png}"
rm -f "$shot"
# The file dialog must show, so this run is interactive: a box the workbench
# shows on its own (a warning about the recording) is reported and answered.
# The workbench's settings stay in a folder of their own. Leaks of the X and
# D-Bus client libraries at exit are not ours to report.
export QEX_SCRIPTS="$(cd "$(dirname "$0")" && pwd)" QEX_SCREENSHOT="$shot" QEX_BIN="$bin" QEX_SAMPLE="$(cd "$(dirname "$sample")" && pwd)/$(basename "$sample")"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
status=0
. "$(dirname "$0")/xvfb.sh"
in_xvfb bash -c '
  status=0
  home=$(mktemp -d)
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$QEX_BIN/QexStudio" &
  pid=$!
  export QEX_PID=$pid
  . "$QEX_SCRIPTS/xwait.sh"
  stop() { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$home"; }
  frame=$(wait_for "Qex Studio" 300 "" "the workbench frame") || { stop; exit 1; }
  export QEX_FRAME=$frame QEX_DRIVEN="Open|Select|Choose"
  wait_idle $pid 300 "the workbench at start" || true
  [ -z "${QEX_START_SHOT:-}" ] || import -window root "$QEX_START_SHOT"
  xdotool mousemove --window "$frame" 200 200 windowfocus --sync "$frame" 2>/dev/null || true
  # File menu, then its first item: the viewer of continuous recordings.
  before=$(visible_windows $pid)
  xdotool key --clearmodifiers alt+f
  wait_new_window $pid "$before" 120 "the File menu" >/dev/null || { stop; exit 1; }
  xdotool key --clearmodifiers Return
  if dialog=$(wait_for "Open|Select|Choose" 300 $pid "the file dialog"); then
    type_into_dialog $pid "$dialog" "$QEX_SAMPLE"
  else
    status=1
  fi
  # The open ends by naming the recording in the frame title (the questions of a BCI2000 file answered on
  # the way: wait_opened); then the traces paint.
  name=$(basename "$QEX_SAMPLE")
  wait_opened "${name%.*}" 600 $pid "the frame titled with the recording" >/dev/null || status=1
  # The traces are painted once the workbench is at rest; QEX_SETTLE adds seconds to that.
  wait_idle $pid 300 "the workbench with the recording open" || true
  sleep "${QEX_SETTLE:-0}"
  # A box shown once the traces are up (a note about the recording) is reported too.
  answer_boxes $pid && wait_idle $pid 120 "the workbench" || true
  import -window root "$QEX_SCREENSHOT"
  stop
  exit $status
' || status=1
if [ -f "$shot" ] && [ $status -eq 0 ]; then
  echo "No display: the workbench ran under Xvfb; screenshot: $shot"
elif [ -f "$shot" ]; then
  echo "No display: the workbench ran under Xvfb, but did not open the recording as it should; screenshot: $shot" >&2
  exit 1
else
  echo "No display: the workbench ran under Xvfb, but no screenshot was saved." >&2
  exit 1
fi
