#!/usr/bin/env bash
# Opens a recording in the average viewer the way a user does and saves a
# screenshot of its averages (the picture of docs/AverageViewer.md):
#   bash scripts/run-average-viewer.sh build [recording] [trigger]
# The recording (default: the BrainVision test recording of the shared data
# folder) is copied into a folder of its own first, as the viewer keeps its
# averages beside it. A fresh profile holds one averaging macro, -100 ms for
# 500 ms around every spot event named by the trigger (default S255) with a
# baseline of -100..0 ms; the run goes File > "ERP Mode Open", the file dialog,
# the macro chosen in the Average Manager and "Automatic" (keystrokes and
# clicks by xdotool under Xvfb). The picture is the window as it first shows,
# at the sensitivity a new window gives the averages. The screenshot goes to
# screenshots/AverageViewer.png, or to QEX_SHOT.
set -euo pipefail
build=${1:-build}
recording=${2:-${QEX_SHARED_DATA_DIR:-../shared/data}/brainvision/test.vhdr}
trigger=${3:-S255}
bin="$build/bin"
if [ ! -x "$bin/QexStudio" ]; then
  echo "The workbench (QexStudio) was not built in $bin." >&2
  exit 1
fi
if [ ! -f "$recording" ]; then
  echo "No recording $recording." >&2
  exit 1
fi
case "$trigger" in
  *[\"\<\>\&]*) echo "The trigger name may not hold quotes, <, > or &." >&2; exit 1 ;;
esac
for tool in xvfb-run xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "No $tool: cannot drive the workbench here (bash scripts/setup.sh installs it)." >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stem=$(basename "${recording%.*}")
# A recording may be several files of one name (header, markers, samples).
cp "$(dirname "$recording")/$stem".* "$work/"
mkdir -p screenshots
shot="${QEX_SHOT:-$(pwd)/screenshots/AverageViewer.png}"
rm -f "$shot"
export QEX_SCRIPTS="$(cd "$(dirname "$0")" && pwd)" QEX_SCREENSHOT="$shot" QEX_BIN="$bin" QEX_RECORDING="$work/$(basename "$recording")" QEX_HOME="$work/home"
export QEX_TRIGGER="$trigger" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
status=0
# QEX_XVFB_SERVER picks the X server number (scripts run side by side need their own).
server=(-a)
[ -z "${QEX_XVFB_SERVER:-}" ] || server=(-n "$QEX_XVFB_SERVER")
xvfb-run "${server[@]}" -s "-screen 0 1600x1000x24" bash -c '
  macros="$QEX_HOME/data/QexStudio/MACRO"
  mkdir -p "$macros" "$QEX_HOME/config"
  cat > "$macros/$QEX_TRIGGER.max" <<MACRO
<?xml version="1.0"?>
<DOC MacroVersion="65536">
	<Attributes Color="16711680" Thickness="1" Style="0" DivisionLen="100" />
	<Segmentation PreMS="-100" DurationMS="500" />
	<Average Range="false" RangeFrom="0" RangeTo="0" UserResponse="false" UserPerformance="false" ComputeVariance="false" EstimateSNR="false" />
	<Artifact RejectMode="0" RejAllChannels="false" FromMS="0" ToMS="0" AmplMin="0" AmplMax="0" />
	<Baseline Enable="true" AllLength="false" FromMS="-100" ToMS="0" />
	<MovingRange Trials="0" DiscardArtifact="0" DiscardUser="0" AvgMode="0" SkipMode="0" />
	<Conditions>
		<Spot Mode="0" FromMS="0" ToMS="0" IsUserResponse="false" />
		<State Mode="0" />
	</Conditions>
	<Triggers>
		<Spot Name="$QEX_TRIGGER" />
	</Triggers>
	<Measures />
</DOC>
MACRO
  XDG_CONFIG_HOME="$QEX_HOME/config" XDG_DATA_HOME="$QEX_HOME/data" "$QEX_BIN/QexStudio" &
  pid=$!
  . "$QEX_SCRIPTS/xwait.sh"
  stop() { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }
  frame=$(wait_for "Qex Studio" 60) || { echo "The workbench did not show its window." >&2; stop; exit 1; }
  # Boxes the workbench shows on its own (a warning about the recording) are reported and answered.
  export QEX_FRAME=$frame QEX_DRIVEN="Open|Select|Choose|Average Manager"
  sleep 1
  xdotool mousemove --window "$frame" 200 200 windowfocus --sync "$frame" 2>/dev/null || true
  # File menu, its second item: the viewer of averages.
  xdotool key --clearmodifiers alt+f
  sleep 0.7
  xdotool key --clearmodifiers Down
  sleep 0.3
  xdotool key --clearmodifiers Return
  dialog=$(wait_for "Open|Select|Choose" 20 $pid) || { echo "The file dialog did not show." >&2; stop; exit 1; }
  xdotool windowfocus --sync "$dialog" 2>/dev/null || true
  sleep 0.5
  xdotool type --delay 15 "$QEX_RECORDING"
  xdotool key --clearmodifiers Return
  manager=$(wait_for "Average Manager" 40 $pid) || { echo "The Average Manager did not show." >&2; stop; exit 1; }
  sleep 1
  # The macro list is the middle column, "Automatic" the fourth button on the right.
  eval "$(xdotool getwindowgeometry --shell "$manager")"
  xdotool mousemove $((X + 290)) $((Y + 42)) click 1
  sleep 0.5
  xdotool mousemove $((X + WIDTH - 45)) $((Y + 105)) click 1
  # The frame names the averages once they are shown.
  status=0
  wait_for "\[Averages\]" 60 $pid >/dev/null || { echo "The averages did not show." >&2; status=1; }
  sleep "${QEX_SETTLE:-3}"
  answer_boxes $pid || true
  import -window root "$QEX_SCREENSHOT"
  stop
  exit $status
' || status=1
if [ -f "$shot" ] && [ $status -eq 0 ]; then
  echo "The average viewer ran under Xvfb; screenshot: $shot"
elif [ -f "$shot" ]; then
  echo "The average viewer ran under Xvfb, but did not show the averages as it should; screenshot: $shot" >&2
  exit 1
else
  echo "The average viewer ran under Xvfb, but no screenshot was saved." >&2
  exit 1
fi
