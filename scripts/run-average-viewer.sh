#!/usr/bin/env bash
# Opens a recording in the average viewer the way a user does and saves a
# screenshot of its averages (the picture of docs/AverageViewer.md):
#   bash scripts/run-average-viewer.sh build [recording] [trigger]
# The recording (default: the BrainVision test recording of the shared data
# folder) is copied into a folder of its own first, as the viewer keeps its
# averages beside it: the files of its name, and the data and marker files a
# BrainVision header names (DataFile, MarkerFile), whatever their names. Its events are read
# first as the workbench reads them (QexStudio --list-events): the script fails in words when the
# trigger has no event of either kind, or when no trigger event has a trial window in recorded
# data; trigger events with a duration are made spot events at their onsets in the copy (but where a
# spot event of the trigger stands at the onset already). It fails too when the averages show
# "No Trials!" all the same. A fresh
# profile holds one averaging macro, -100 ms for 500 ms around every spot event named by the
# trigger (default S255) with a baseline of -100..0 ms; the run goes File > "ERP Mode Open", the file dialog,
# the macro chosen in the Average Manager and "Automatic" (keystrokes and
# clicks by xdotool under Xvfb). The picture is the window as it first shows,
# at the sensitivity a new window gives the averages, taken once the workbench
# has come to rest (QEX_SETTLE, when set, waits that many seconds more). The screenshot goes to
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
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "No $tool: cannot drive the workbench here (bash scripts/setup.sh installs it)." >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$(dirname "$0")/recording-files.sh"
copy_recording "$recording" "$work"
# An averaging macro is triggered by spot events only. A BrainVision marker file says of each
# marker whether it lasts (Mk<n>=<type>,<description>,<position>,<size>,...; a size over 1 makes an
# event with a duration): the trigger's markers are counted, and those with a duration are made
# spots at their onsets in the copy, so that the macro takes both kinds.
case "${recording,,}" in
  *.vhdr | *.ahdr)
    markers=$(sed -n 's/^[[:space:]]*[Mm][Aa][Rr][Kk][Ee][Rr][Ff][Ii][Ll][Ee][[:space:]]*=\(.*\)$/\1/p' "$recording" |
      tr -d '\r' | head -1)
    markers="$work/${markers//\\//}"
    if [ -f "$markers" ]; then
      counts=$(awk -F, -v t="$trigger" '
        /^Mk[0-9]+=/ { sub(/^Mk[0-9]+=/, ""); sub(/\r$/, "")
          if ($1 == t || $2 == t) { if ($4 + 0 > 1) lasting++; else spots++ } }
        END { print spots + 0, lasting + 0 }' "$markers")
      read -r spots lasting <<<"$counts"
      if [ "$spots" -eq 0 ] && [ "$lasting" -eq 0 ]; then
        echo "The recording $recording has no event $trigger (neither spot events nor events with a duration): there is nothing to average." >&2
        exit 1
      fi
      if [ "$lasting" -gt 0 ]; then
        awk -F, -v OFS=, -v t="$trigger" '
          /^Mk[0-9]+=/ { cr = sub(/\r$/, ""); type = $1; sub(/^Mk[0-9]+=/, "", type)
            if ((type == t || $2 == t) && $4 + 0 > 1) $4 = 1
            if (cr) $0 = $0 "\r" }
          { print }' "$markers" >"$markers.new" && mv "$markers.new" "$markers"
        echo "$lasting of the $((spots + lasting)) events $trigger have a duration: they are averaged from their onsets, as the spot events are."
      fi
    fi
    ;;
esac
# Every other format: the copy is read as "EEG Mode Open" reads it (QexStudio --list-events, the
# same drivers, no window), its trigger's spot events and events with a duration counted. Those
# with a duration become spot events at their onsets through the BIDS events table beside the copy,
# which the workbench adds to the file's own events (a row of duration 0 is a spot event named by
# its "value").
copy="$work/$(basename "$recording")"
mkdir -p "$work/home/config" "$work/home/data"
list_events() {
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" \
    "$bin/QexStudio" --list-events "$copy" 2>"$work/listing.err"
}
if ! listing=$(list_events); then
  echo "The workbench cannot read the recording $recording:" >&2
  grep -v -x -F -e "$copy" "$work/listing.err" | grep -v '^QStandardPaths:' >&2 || true
  exit 1
fi
# A lasting event that begins where a spot event of its name stands is that spot's state (a GDF
# start closed by its end mark is both): the spot is averaged, the lasting event not again.
count_trigger() {
  T="$trigger" awk -F'\t' '$5 == ENVIRON["T"] { if ($1 == "spot") { s++; spot[$2] = 1 } else if ($1 == "lasting") at[++n] = $2 }
    END { for (i = 1; i <= n; i++) if (!(at[i] in spot)) l++; print s + 0, l + 0 }'
}
read -r spots lasting < <(count_trigger <<<"$listing")
if [ "$spots" -eq 0 ] && [ "$lasting" -eq 0 ]; then
  echo "The recording $recording has no event $trigger (neither spot events nor events with a duration): there is nothing to average." >&2
  exit 1
fi
if [ "$lasting" -gt 0 ]; then
  stem=$(basename "${copy%.*}")
  if [ "${stem%_*}" != "$stem" ]; then table="$work/${stem%_*}_events.tsv"; else table="$work/${stem}_events.tsv"; fi
  if [ ! -s "$table" ]; then
    printf 'onset\tduration\tsample\tvalue\n' >"$table"
  elif [ -n "$(tail -c 1 "$table")" ]; then
    echo >>"$table"
  fi
  # The rows follow the table's own columns: onset, duration 0, the onset's sample and the name.
  T="$trigger" awk -F'\t' -v OFS='\t' '
    NR == FNR { if ($1 == "lasting" && $5 == ENVIRON["T"]) { n++; onset[n] = $2; sample[n] = $4 }
                if ($1 == "spot" && $5 == ENVIRON["T"]) spot[$2] = 1
                next }
    FNR == 1 { sub(/\r$/, ""); for (i = 1; i <= NF; i++) column[i] = $i; columns = NF; exit }
    END { for (e = 1; e <= n; e++) { if (onset[e] in spot) continue; line = ""
            for (i = 1; i <= columns; i++) {
              v = column[i] == "onset" ? onset[e] : column[i] == "duration" ? 0 : column[i] == "sample" ? sample[e] \
                : column[i] == "value" ? ENVIRON["T"] : "n/a"
              line = line (i > 1 ? OFS : "") v }
            print line } }' <(printf '%s\n' "$listing") "$table" >"$work/rows.tsv"
  cat "$work/rows.tsv" >>"$table"
  listing=$(list_events) || { echo "The workbench cannot read the recording $recording with its events table:" >&2; cat "$work/listing.err" >&2; exit 1; }
  read -r now _ < <(count_trigger <<<"$listing")
  if [ "$now" -lt $((spots + lasting)) ]; then
    echo "The events $trigger of $recording have a duration, and the workbench did not take them as spot events from the events table $(basename "$table") beside the copy: there is nothing to average." >&2
    grep -v -x -F -e "$copy" "$work/listing.err" | grep -v '^QStandardPaths:' >&2 || true
    exit 1
  fi
  echo "$lasting of the $((spots + lasting)) events $trigger have a duration: they are averaged from their onsets, as the spot events are (spot events of the events table $(basename "$table") beside the copy)."
fi
# A trial is kept only when its window (-100 ms for 500 ms) lies wholly in one stretch of recorded
# data; with none kept the viewer would show "No Trials!". The window is counted in samples as the
# viewer counts it: it begins -100 ms * rate / 1000 samples from the trigger's (cut toward 0) and
# holds 500 ms * rate / 1000 samples and one more, its first and its last; a stretch holds the
# samples from its first up to, not including, the first after its duration.
read -r fitting total < <(T="$trigger" awk -F'\t' '
  $1 == "rate" { rate = $2 + 0; pre = int(-100 * rate / 1000); length_ = int(500 * rate / 1000) + 1 }
  $1 == "stretch" { n++; b[n] = $4 + 0; e[n] = $4 + int($3 * rate + 0.5) }
  $1 == "spot" && $5 == ENVIRON["T"] { total++; first = $4 + pre; last = first + length_ - 1
    for (i = 1; i <= n; i++) if (first >= b[i] && last < e[i]) { fit++; break } }
  END { print fit + 0, total + 0 }' <<<"$listing")
if [ "$fitting" -eq 0 ]; then
  if [ "$total" -eq 1 ]; then what="The one event $trigger of $recording does not have its"; else what="None of the $total events $trigger of $recording has its"; fi
  echo "$what trial window (-100 ms to 400 ms) wholly in recorded data: it reaches past the recording or into a pause, so the averages would show no trial." >&2
  exit 1
fi
mkdir -p screenshots
shot="${QEX_SHOT:-$(pwd)/screenshots/AverageViewer.png}"
rm -f "$shot"
export QEX_SCRIPTS="$(cd "$(dirname "$0")" && pwd)" QEX_SCREENSHOT="$shot" QEX_BIN="$bin" QEX_RECORDING="$work/$(basename "$recording")" QEX_HOME="$work/home"
export QEX_TRIGGER="$trigger" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
status=0
. "$(dirname "$0")/xvfb.sh"
in_xvfb bash -c '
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
  export QEX_PID=$pid
  . "$QEX_SCRIPTS/xwait.sh"
  stop() { kill $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; }
  frame=$(wait_for "Qex Studio" 300 "" "the workbench frame") || { stop; exit 1; }
  # Boxes the workbench shows on its own (a warning about the recording) are reported and answered.
  export QEX_FRAME=$frame QEX_DRIVEN="Open|Select|Choose|Average Manager"
  wait_idle $pid 300 "the workbench at start" || true
  xdotool mousemove --window "$frame" 200 200 windowfocus --sync "$frame" 2>/dev/null || true
  # File menu, its second item: the viewer of averages.
  before=$(visible_windows $pid)
  xdotool key --clearmodifiers alt+f
  wait_new_window $pid "$before" 120 "the File menu" >/dev/null || { stop; exit 1; }
  xdotool key --clearmodifiers Down Return
  dialog=$(wait_for "Open|Select|Choose" 300 $pid "the file dialog") || { stop; exit 1; }
  type_into_dialog $pid "$dialog" "$QEX_RECORDING"
  # The recording is read (the questions of a BCI2000 file answered: wait_opened) and its events listed
  # before the manager shows.
  manager=$(wait_opened "Average Manager" 600 $pid "the Average Manager") || { stop; exit 1; }
  wait_idle $pid 300 "the Average Manager" || true
  # The macro list is the middle column, "Automatic" the fourth button on the right.
  eval "$(xdotool getwindowgeometry --shell "$manager")"
  xdotool mousemove $((X + 290)) $((Y + 42)) click 1
  xdotool mousemove $((X + WIDTH - 45)) $((Y + 105)) click 1
  # The frame names the averages once they are shown.
  status=0
  wait_for "\[Averages\]" 600 $pid "the averages (the frame titled [Averages])" >/dev/null || status=1
  wait_idle $pid 300 "the workbench with the averages" || true
  sleep "${QEX_SETTLE:-0}"
  answer_boxes $pid && wait_idle $pid 120 "the workbench" || true
  import -window root "$QEX_SCREENSHOT"
  stop
  exit $status
' || status=1
# An average without a trial ("No Trials!" on the viewer's status line) is written to the
# workbench's log beside the recording's name: the run then showed nothing to average.
no_trials=$({ find "$work/home" -name _debug.txt -exec grep -h -F "No Trials!" {} + 2>/dev/null || true; } |
  awk -v c="Averages of $copy: " '{ i = index($0, c); print i ? substr($0, i + length(c)) : $0; exit }')
if [ -n "$no_trials" ]; then
  echo "The average viewer showed no trial of $recording to average (\"$no_trials\")${shot:+; screenshot: $shot}." >&2
  exit 1
fi
if [ -f "$shot" ] && [ $status -eq 0 ]; then
  echo "The average viewer ran under Xvfb; screenshot: $shot"
elif [ -f "$shot" ]; then
  echo "The average viewer ran under Xvfb, but did not show the averages as it should; screenshot: $shot" >&2
  exit 1
else
  echo "The average viewer ran under Xvfb, but no screenshot was saved." >&2
  exit 1
fi
