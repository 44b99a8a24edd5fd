#!/usr/bin/env bash
# Whether a picture of docs/images still shows what the program draws now:
#   compare-docs-picture.sh NAME SHOT
# SHOT is a screenshot taken the way scripts/docs-pictures.sh takes NAME's picture; it is cut to
# the colours the stored picture was cut to, then compared pixel by pixel: colours 3 % apart count
# as the same, and every other pixel must be alike. Two runs of a program draw the same picture,
# so any pixel apart is a change of what it draws: one letter of a label is a few pixels in a
# window of hundreds of thousands, and no share of them may pass. Another size, or any pixel
# apart, fails, says where the pixels apart lie, and how to take the picture again.
set -euo pipefail
name=$1 shot=$2
root=$(cd "$(dirname "$0")/.." && pwd)
stored="$root/docs/images/$name.png"
[ -f "$stored" ] || exit 0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
. "$root/scripts/docs-picture-colours.sh"
docs_picture_colours "$shot" "$work/now.png"
size_stored=$(identify -format '%wx%h' "$stored")
size_now=$(identify -format '%wx%h' "$work/now.png")
again="take it again with: bash scripts/docs-pictures.sh build $name"
if [ "$size_stored" != "$size_now" ]; then
  echo "docs/images/$name.png is $size_stored, but $name now draws $size_now: $again" >&2
  exit 1
fi
total=$(( ${size_now%x*} * ${size_now#*x} ))
apart=$(compare -metric AE -fuzz 3% "$stored" "$work/now.png" null: 2>&1 || true)
apart=${apart%% *}
if ! [[ "$apart" =~ ^[0-9]+$ ]]; then
  echo "docs/images/$name.png could not be compared with what $name draws ($apart): $again" >&2
  exit 1
fi
if [ "$apart" -gt 0 ]; then
  # The box around the pixels apart (width x height + left + top), for the eye to look at; the
  # frame keeps a pixel apart in a corner from being taken for the background.
  compare -fuzz 3% "$stored" "$work/now.png" -compose src -highlight-color white -lowlight-color black \
    "$work/apart.png" 2>/dev/null || true
  box=$(convert "$work/apart.png" -bordercolor black -border 1 -format '%@' info: 2>/dev/null || true)
  area=""
  if [[ "$box" =~ ^([0-9]+x[0-9]+)\+([0-9]+)\+([0-9]+)$ ]]; then
    area=", within ${BASH_REMATCH[1]}+$((BASH_REMATCH[2] - 1))+$((BASH_REMATCH[3] - 1))"
  fi
  echo "docs/images/$name.png no longer shows what $name draws ($apart of $total pixels differ$area): $again" >&2
  exit 1
fi
echo "docs/images/$name.png shows what $name draws."
