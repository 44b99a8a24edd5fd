#!/usr/bin/env bash
# Starts the workbench from the build's program folder, after writing the
# bundled sample recording (a small native recording) into the build.
#
# Without a display the workbench runs under Xvfb: once its main window has
# painted, it saves a screenshot of the screen to screenshots/workbench.png
# and ends again.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/QexStudio" ]; then
  echo "The workbench (QexStudio) was not built in $bin." >&2
  exit 1
fi

sample="$build/samples/sample.qex"
if [ -x "$build/tests/make_sample_recording" ]; then
  mkdir -p "$build/samples"
  [ -f "$sample" ] || "$build/tests/make_sample_recording" "$sample"
  echo "Sample recording: $sample (open it with the toolbar's open button or File > ... Mode Open)."
fi

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin/QexStudio"
fi

if ! command -v xvfb-run >/dev/null; then
  echo "No display and no xvfb-run: cannot start the workbench here." >&2
  exit 1
fi
mkdir -p screenshots
shot="$(pwd)/screenshots/workbench.png"
rm -f "$shot"
# Inside Xvfb nobody can answer a box: boxes go to standard error with their
# default answer. The workbench's settings stay in a folder of their own.
# Leaks of the X and D-Bus client libraries at exit are not ours to report.
export QEX_SCREENSHOT="$shot" QEX_BIN="$bin" ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  home=$(mktemp -d)
  XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" QEX_NONINTERACTIVE=1 \
    "$QEX_BIN/QexStudio" --screenshot "$QEX_SCREENSHOT" || true
  rm -rf "$home"
'
if [ -f "$shot" ]; then
  echo "No display: the workbench ran under Xvfb; screenshot of its main window: $shot"
else
  echo "No display: the workbench ran under Xvfb, but no screenshot was saved." >&2
  exit 1
fi
