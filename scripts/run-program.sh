#!/usr/bin/env bash
# Starts one program of the build's program folder: run-program.sh build Name
# (without a name, or with QexStudio, the workbench script runs instead).
#
# Without a display the program runs under Xvfb; once its first window shows
# and the program has come to rest (its first paint done) this script saves a
# screenshot of that window alone to screenshots/<Name>.png (or QEX_SHOT) and
# ends it again. A command-line program (one that opens no window) is started
# without arguments instead, with a display or without, and says how it is used.
set -euo pipefail
build=${1:-build}
name=${2:-}
if [ -z "$name" ] || [ "$name" = "QexStudio" ]; then
  exec bash "$(dirname "$0")/run-workbench.sh" "$build"
fi
case "$name" in
  */*|.*) echo "PROGRAM takes the name of a program of $build/bin, not a path." >&2; exit 1 ;;
esac
bin="$build/bin"
# Plug-ins lie in the program folder beside the programs, executable as shared objects are, but
# only the program that loads them can run them: started alone they crash.
plugin_kind=""
case "${name,,}" in
  *.qxv) plugin_kind="a viewer plug-in" ;;
  *.qxd) plugin_kind="a format-driver plug-in" ;;
  *.vxc) plugin_kind="a classifier plug-in" ;;
  lib*.so|lib*.so.*) plugin_kind="a library" ;;
esac
if [ -n "$plugin_kind" ]; then
  echo "$name is $plugin_kind, not a program: it cannot be started on its own." >&2
  case "${name,,}" in
    eeg*.qxv) echo "The workbench opens it: make run, then File > \"EEG Mode Open\" and a recording." >&2 ;;
    erp*.qxv) echo "The workbench opens it: make run, then File > \"ERP Mode Open\" and a recording." >&2 ;;
    *.qxv) echo "The workbench opens it: make run, then the File menu's \"... Mode Open\" command of the viewer." >&2 ;;
    *.qxd) echo "The workbench and the tools load it to read or write its format: make run, then File > \"EEG Mode Open\"." >&2 ;;
    *.vxc) echo "QexTrainer loads it: make run PROGRAM=QexTrainer." >&2 ;;
  esac
  echo "The programs of $bin:" >&2
  find "$bin" -maxdepth 1 -type f -executable ! -name '*.*' -printf '  %f\n' | sort >&2
  exit 1
fi
if [ ! -x "$bin/$name" ]; then
  echo "No program $name in $bin; the programs there:" >&2
  find "$bin" -maxdepth 1 -type f -executable ! -name '*.*' -printf '  %f\n' | sort >&2
  exit 1
fi

# A command-line program opens no window: it runs here, with a display or without, with no
# arguments, as typed in a terminal, and says how it is used; there is nothing to take a picture of.
# (The libraries are listed whole before they are looked at: a grep that stops at the first match
# would end ldd early, and the pipe would fail.)
libraries=$(ldd "$bin/$name" 2>/dev/null || true)
if ! grep -q 'libQt6Gui' <<<"$libraries"; then
  echo "$name is a command-line program: it opens no window, so no screenshot is taken."
  echo "Started without arguments, as \"$bin/$name\", it answers:"
  status=0
  out=$(ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" timeout 300 "$bin/$name" </dev/null 2>&1) || status=$?
  printf '%s\n' "$out" | sed 's/^./  &/'
  if [ $status -ge 124 ] || grep -q 'Sanitizer\|runtime error:' <<<"$out"; then
    echo "$name did not end as it should (exit status $status)." >&2
    exit 1
  fi
  echo "$name ended with exit status $status."
  exit 0
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/$name"
fi

for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "No display and no $tool: cannot start $name here (bash scripts/setup.sh installs it)." >&2
    exit 1
  fi
done
shot="${QEX_SHOT:-$(pwd)/screenshots/$name.png}"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
export QEX_SCRIPTS="$(cd "$(dirname "$0")" && pwd)" QEX_SCREENSHOT="$shot" QEX_PROGRAM="$(cd "$bin" && pwd)/$name"
export QEX_NAME="$name" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
. "$(dirname "$0")/xvfb.sh"
in_xvfb bash -c '
  home=$(mktemp -d)
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$QEX_PROGRAM" &
  pid=$!
  export QEX_PID=$pid
  . "$QEX_SCRIPTS/xwait.sh"
  if window=$(wait_new_window $pid "" 300 "the first window of $QEX_NAME"); then
    # Its first paint is done once the program is at rest.
    wait_idle $pid 300 "$QEX_NAME" || true
    import -window "$window" "$QEX_SCREENSHOT"
  fi
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
  rm -rf "$home"
' || true
if [ -f "$shot" ]; then
  echo "No display: $name ran under Xvfb; screenshot: $shot"
else
  echo "No display: $name ran under Xvfb, but no screenshot was saved." >&2
  exit 1
fi
