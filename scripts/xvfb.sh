# shellcheck shell=bash
# Sourced by the scripts that run programs without a display.
#
# in_xvfb COMMAND [ARG...]: runs the command under an X server of its own (Xvfb, one screen of
# 1600 x 1000 at 24 bits) and ends the server afterwards; the command's exit status is returned.
# The server picks a free display number itself (-displayfd), so that runs side by side, of this
# suite or of anything else on the machine, never take each other's number. QEX_XVFB_SERVER, when
# set, names the number instead. The server does not reset when its last client leaves (-noreset):
# the check that it answers is such a client, and a program that connected during the reset would
# find no display. The command's programs draw on that server whatever platform the caller's
# environment names (QT_QPA_PLATFORM=offscreen, as headless CI set-ups have it, would draw into
# memory and show no window to wait for).
in_xvfb() {
  local dir xpid display status=0 start=$SECONDS
  dir=$(mktemp -d)
  if [ -n "${QEX_XVFB_SERVER:-}" ]; then
    Xvfb ":$QEX_XVFB_SERVER" -screen 0 1600x1000x24 -nolisten tcp -noreset >"$dir/log" 2>&1 &
    xpid=$!
    echo "$QEX_XVFB_SERVER" >"$dir/display"
  else
    Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
    xpid=$!
  fi
  # The server is ready once its number is known and a client gets an answer from it.
  while ! { grep -qx '[0-9][0-9]*' "$dir/display" && DISPLAY=":$(cat "$dir/display")" xdotool getdisplaygeometry >/dev/null 2>&1; }; do
    if ! kill -0 "$xpid" 2>/dev/null; then
      echo "The X server (Xvfb) did not start: $(tail -n 3 "$dir/log")" >&2
      rm -rf "$dir"
      return 1
    fi
    if [ $((SECONDS - start)) -ge 120 ]; then
      echo "Waited 120 s for the X server (Xvfb) to start; it did not answer." >&2
      kill "$xpid" 2>/dev/null || true
      wait "$xpid" 2>/dev/null || true
      rm -rf "$dir"
      return 1
    fi
    sleep 0.1
  done
  display=$(cat "$dir/display")
  DISPLAY=":$display" QT_QPA_PLATFORM=xcb "$@" || status=$?
  kill "$xpid" 2>/dev/null || true
  wait "$xpid" 2>/dev/null || true
  rm -rf "$dir"
  return $status
}
