# Sourced by docs-pictures.sh and compare-docs-picture.sh: a picture as docs/images keeps it.
# No time stamps in the file, so that a picture that did not change leaves no change behind. A
# picture of up to 256 colours (a grey window) is kept as it is; one of more is cut to 256 without
# dithering, which keeps a window's picture sharp at a third of its size.
docs_picture_colours() {
  if [ "$(identify -format '%k' "$1")" -le 256 ]; then
    convert "$1" -strip "$2"
  else
    convert "$1" -strip +dither -colors 256 "PNG8:$2"
  fi
}
