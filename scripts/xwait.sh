# shellcheck shell=bash
# Sourced by the scripts that drive programs under Xvfb.
#
# Every wait here waits for the thing itself (a window, a menu, the program at rest) until a
# deadline in seconds of the clock, not for a number of tries: on a busy machine each try takes
# longer, and a sanitizer build may need many times its idle time to show a window. The deadlines
# the scripts give are minutes, so that they hold on a loaded two-core machine; a wait that runs
# out says what it waited for and how long.
#
# QEX_PID: the program driven. While it is set, a wait ends at once when that program has ended.
# QEX_FRAME: the id of the program's main window; QEX_DRIVEN: a title regex of the other windows
# the script drives itself (the file dialog, ...). Neither is ever taken for a box.
# QEX_BOXES: the folder where a picture of each box goes (screenshots/boxes).

# program_gone: true when QEX_PID names a program that has ended.
program_gone() {
  [ -n "${QEX_PID:-}" ] && ! kill -0 "$QEX_PID" 2>/dev/null
}

# wait_for TITLE_REGEX SECONDS [PID] [WHAT]: waits until a visible window whose title matches
# appears and prints its id. With the program's PID, every box it shows meanwhile on its own (a
# warning, a question: a visible window of the process that is neither the frame nor a window the
# script drives) is reported and answered with its default button (answer_boxes), so that a
# correct warning never stalls a script. WHAT names the window in the message of a failed wait
# ("the Average Manager"); without it the failure is silent.
wait_for() {
  local regex=$1 seconds=$2 pid=${3:-} what=${4:-} id start=$SECONDS
  while :; do
    id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    if program_gone; then
      [ -z "$what" ] || echo "The program ended before $what showed (after $((SECONDS - start)) s)." >&2
      return 1
    fi
    [ -z "$pid" ] || answer_boxes "$pid" "$regex" || true
    # An error box is the program refusing what it was asked (a file it cannot read): once the
    # program has taken the answer and come to rest, what was awaited is there or never comes.
    if [ -n "${QEX_BOX_ERROR:-}" ]; then
      QEX_BOX_ERROR=
      wait_idle "$pid" 60 "the program after the box \"Error\"" || true
      id=$(xdotool search --onlyvisible --name "$regex" 2>/dev/null | head -1 || true)
      if [ -n "$id" ]; then
        echo "$id"
        return 0
      fi
      [ -z "$what" ] || echo "The program refused it with the box \"Error\" (after $((SECONDS - start)) s): $what (a window titled /$regex/) did not show." >&2
      return 1
    fi
    if [ $((SECONDS - start)) -ge "$seconds" ]; then
      [ -z "$what" ] || echo "Waited $seconds s for $what (a window titled /$regex/); it did not show." >&2
      return 1
    fi
    sleep 0.3
  done
}

# wait_opened TITLE_REGEX SECONDS PID WHAT: as wait_for, answering on the way the questions a
# recording's format asks as it opens. A BCI2000 file shows its input form and over it asks for a
# sensor list and a speller encoder (both optional: Escape gives none, the labels the file holds
# and no encoder); then the form's OK (its default button, Return) takes the states as the file
# has them.
wait_opened() {
  local regex=$1 seconds=$2 pid=$3 what=$4 asks="Sensors List|BCI Encoder|BCI2K Input"
  local id title ask left start=$SECONDS gone
  while :; do
    left=$((seconds - (SECONDS - start)))
    [ "$left" -gt 0 ] || left=1
    id=$(QEX_DRIVEN="${QEX_DRIVEN:+$QEX_DRIVEN|}$asks" wait_for "$regex|$asks" "$left" "$pid" "$what") || return 1
    title=$(xdotool getwindowname "$id" 2>/dev/null || true)
    if ! echo "$title" | grep -Eq -- "^($asks)"; then
      echo "$id"
      return 0
    fi
    # The form asks its questions once it is drawn: the file dialogs over it are answered first.
    wait_idle "$pid" 60 "the program asking a question" >/dev/null 2>&1 || true
    id=
    for ask in "Sensors List" "BCI Encoder" "BCI2K Input"; do
      id=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$ask" 2>/dev/null | head -1 || true)
      [ -z "$id" ] || break
    done
    [ -n "$id" ] || continue
    xdotool windowfocus --sync "$id" 2>/dev/null || true
    if [ "$ask" = "BCI2K Input" ]; then
      xdotool key --clearmodifiers Return
    else
      xdotool key --clearmodifiers Escape
    fi
    gone=$SECONDS
    while visible_windows "$pid" | grep -qx -- "$id" && [ $((SECONDS - gone)) -lt 60 ]; do sleep 0.2; done
  done
}

# type_into_dialog PID DIALOG TEXT: once the program is at rest, types TEXT into the file dialog
# DIALOG (its name box has the focus) and presses Return. When the dialog is still up after the
# program has come to rest again, the keys were lost (seen on a loaded machine): the name box is
# cleared and TEXT typed again, three tries in all.
type_into_dialog() {
  local pid=$1 dialog=$2 text=$3 try
  for try in 1 2 3; do
    wait_idle "$pid" 60 "the file dialog" || true
    visible_windows "$pid" | grep -qx -- "$dialog" || return 0
    [ "$try" -eq 1 ] || echo "The file dialog was still up after the name was typed; typing it again." >&2
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    [ "$try" -eq 1 ] || xdotool key --clearmodifiers ctrl+a BackSpace
    xdotool type --delay 15 "$text"
    xdotool key --clearmodifiers Return
  done
}

# visible_windows PID: the ids of the process's visible windows, one a line.
visible_windows() {
  xdotool search --onlyvisible --pid "$1" 2>/dev/null | sort || true
}

# wait_new_window PID BEFORE SECONDS WHAT: waits until the process shows a visible window that is
# not among BEFORE (the output of visible_windows taken before the key that opens it: a menu, a
# pop-up) and prints its id.
wait_new_window() {
  local pid=$1 before=$2 seconds=$3 what=$4 w start=$SECONDS
  while :; do
    for w in $(visible_windows "$pid"); do
      if ! grep -qx -- "$w" <<<"$before"; then
        echo "$w"
        return 0
      fi
    done
    if program_gone; then
      echo "The program ended before $what showed (after $((SECONDS - start)) s)." >&2
      return 1
    fi
    if [ $((SECONDS - start)) -ge "$seconds" ]; then
      echo "Waited $seconds s for $what; it did not show." >&2
      return 1
    fi
    sleep 0.2
  done
}

# cpu_ticks PID: the processor time the process has used so far, in clock ticks (all threads).
cpu_ticks() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # The fields after the command name, which may hold blanks, start after its closing bracket.
  set -- ${stat##*) }
  echo $((${12} + ${13}))
}

# main_thread_state PID: R when the process's main thread runs or waits for a processor.
main_thread_state() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  set -- ${stat##*) }
  echo "$1"
}

# wait_idle PID SECONDS [WHAT]: waits until the program is at rest: its main thread asleep at each
# look during a second, and under a tenth of a processor used in that second, twice running. A
# window's first paint, a recording still loading or a computation in a worker thread keep it
# busy; a blinking cursor does not. A program still busy at the deadline is named (WHAT) and the
# wait fails; the caller takes its picture as it is.
wait_idle() {
  local pid=$1 seconds=$2 what=${3:-the program} start=$SECONDS rested=0 before after busy hz
  hz=$(getconf CLK_TCK 2>/dev/null || echo 100)
  while :; do
    before=$(cpu_ticks "$pid") || return 1
    busy=0
    for _ in 1 2 3 4 5; do
      sleep 0.2
      [ "$(main_thread_state "$pid" 2>/dev/null)" != R ] || busy=1
    done
    after=$(cpu_ticks "$pid") || return 1
    if [ $busy -eq 0 ] && [ $((after - before)) -le $((hz / 10)) ]; then
      rested=$((rested + 1))
      [ $rested -lt 2 ] || return 0
    else
      rested=0
    fi
    if [ $((SECONDS - start)) -ge "$seconds" ]; then
      echo "Waited $seconds s for $what to come to rest; it was still busy." >&2
      return 1
    fi
  done
}

# answer_boxes PID [TITLE_REGEX]: reports on standard error each visible window
# of the process whose title matches neither TITLE_REGEX nor QEX_DRIVEN (nor
# ends in "...", as a progress window's does), saves a
# picture of it into QEX_BOXES and presses Return in it (its default button).
# Fails when there was none.
answer_boxes() {
  local pid=$1 awaited=${2:-} found=1 w title folder picture
  folder=${QEX_BOXES:-$(pwd)/screenshots/boxes}
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" != "${QEX_FRAME:-}" ] || continue
    title=$(xdotool getwindowname "$w" 2>/dev/null || true)
    if [ -n "$awaited" ] && echo "$title" | grep -Eq -- "$awaited"; then continue; fi
    if [ -n "${QEX_DRIVEN:-}" ] && echo "$title" | grep -Eq -- "$QEX_DRIVEN"; then continue; fi
    # A progress window ("Averaging...", "Computing Spectra...") ends by itself; Return would
    # press its Cancel, and on a busy machine it stays up long enough to be seen.
    case "$title" in *...) continue ;; esac
    # A window that is closing (a dialog the script just answered) is gone a moment later.
    sleep 0.3
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$w" || continue
    mkdir -p "$folder"
    picture="$folder/box-$(date +%H%M%S)-$w.png"
    import -window "$w" "$picture" 2>/dev/null || picture="(no picture)"
    echo "The workbench showed the box \"$title\" (picture: $picture); answered with its default button." >&2
    [ "$title" != Error ] || QEX_BOX_ERROR=1
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    # The box is gone before anything else is looked at.
    local start=$SECONDS
    while visible_windows "$pid" | grep -qx -- "$w" && [ $((SECONDS - start)) -lt 60 ]; do sleep 0.2; done
    found=0
  done
  return $found
}
