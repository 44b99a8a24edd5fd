# Sourced by the scripts that drive the workbench under Xvfb.
#
# wait_for TITLE_REGEX TRIES [PID]: waits (half a second a try) until a visible
# window whose title matches appears and prints its id; fails if none does.
# With the workbench's PID, every box it shows meanwhile on its own (a warning,
# a question: a visible window of the process that is neither the frame nor a
# window the script drives) is reported and answered with its default button
# (answer_boxes), so that a correct warning never stalls a script.
#
# QEX_FRAME: the id of the workbench's frame; QEX_DRIVEN: a title regex of the
# other windows the script drives itself (the file dialog, ...). Neither is ever
# taken for a box.
# QEX_BOXES: the folder where a picture of each box goes (screenshots/boxes).
wait_for() {
  for _ in $(seq 1 "$2"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    [ -z "${3:-}" ] || answer_boxes "$3" "$1"
    sleep 0.5
  done
  return 1
}

# answer_boxes PID [TITLE_REGEX]: reports on standard error each visible window
# of the process whose title matches neither TITLE_REGEX nor QEX_DRIVEN, saves a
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
    # A window that is closing (a dialog the script just answered) is gone a moment later.
    sleep 0.3
    xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$w" || continue
    mkdir -p "$folder"
    picture="$folder/box-$(date +%H%M%S)-$w.png"
    import -window "$w" "$picture" 2>/dev/null || picture="(no picture)"
    echo "The workbench showed the box \"$title\" (picture: $picture); answered with its default button." >&2
    xdotool windowfocus --sync "$w" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    sleep 0.5
    found=0
  done
  return $found
}
