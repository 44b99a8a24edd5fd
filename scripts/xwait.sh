# Sourced by the scripts that drive the workbench under Xvfb.
# wait_for TITLE_REGEX TRIES: waits (half a second a try) until a visible
# window whose title matches appears and prints its id; fails if none does.
wait_for() {
  for _ in $(seq 1 "$2"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1 || true)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.5
  done
  return 1
}
