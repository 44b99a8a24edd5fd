#!/usr/bin/env bash
# Whether a picture of docs/images still shows what the program draws now:
#   compare-docs-picture.sh NAME SHOT
# SHOT is a screenshot taken the way scripts/docs-pictures.sh takes NAME's picture; it is cut to
# the colours the stored picture was cut to, then compared pixel by pixel (colours 3 % apart
# count as the same). More than QEX_PICTURE_TOLERANCE pixels in a thousand apart (default 2),
# or another size, fails and says how to take the picture again.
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
apart=$(compare -metric AE -fuzz 3% "$stored" "$work/now.png" null: 2>&1 || true)
apart=${apart%% *}
total=$(( ${size_now%x*} * ${size_now#*x} ))
limit=$(( total * ${QEX_PICTURE_TOLERANCE:-2} / 1000 ))
if ! [[ "$apart" =~ ^[0-9]+$ ]] || [ "$apart" -gt "$limit" ]; then
  echo "docs/images/$name.png no longer shows what $name draws ($apart of $total pixels differ): $again" >&2
  exit 1
fi
echo "docs/images/$name.png shows what $name draws ($apart of $total pixels differ)."
