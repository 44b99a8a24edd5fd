#!/usr/bin/env bash
# Starts one program of the program folder as make run PROGRAM=Name does once its build is done
# (make run builds the optimised tree first; here the program of the tests' own build runs), with
# no display:
#   make_run.sh SOURCE BUILD NAME
# The command must end well. A window program leaves a screenshot that shows more than a bare
# screen (the workbench's shows the sample recording open); a command-line program opens no
# window and must say instead how it is used, in words. The picture must be the one of the program's
# page in docs/images, as far as the eye can tell.
set -euo pipefail
source=$1 build=$2 name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset DISPLAY WAYLAND_DISPLAY QEX_XVFB_SERVER
shot="$work/$name.png"
status=0
(cd "$source" && QEX_SHOT="$shot" bash scripts/run-program.sh "$build" "$name") >"$work/out" 2>&1 || status=$?
cat "$work/out"
if [ $status -ne 0 ]; then
  echo "make run PROGRAM=$name failed (exit status $status)." >&2
  exit 1
fi
if grep -q "is a command-line program" "$work/out"; then
  # Its usage: the call, and what the program does in a sentence of words.
  grep -q "usage: $name" "$work/out" || { echo "$name did not print its usage." >&2; exit 1; }
  grep -q '^  .*[a-z][a-z]* [a-z][a-z]* [a-z][a-z]* [a-z][a-z]*' <<<"$(sed -n '/it answers:$/,$p' "$work/out")" ||
    { echo "$name printed no words on what it does." >&2; exit 1; }
  [ ! -e "$shot" ] || { echo "A screenshot of a command-line program was saved." >&2; exit 1; }
  exit 0
fi
test -s "$shot" || { echo "make run PROGRAM=$name saved no screenshot." >&2; exit 1; }
# A window was shown: the picture is not of one colour alone.
spread=$(convert "$shot" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || { echo "The screenshot of $name shows a bare screen." >&2; exit 1; }
# The program's page shows its picture: it must still be what the program draws.
bash "$source/scripts/compare-docs-picture.sh" "$name" "$shot"
echo "make run PROGRAM=$name ran and left $shot."
