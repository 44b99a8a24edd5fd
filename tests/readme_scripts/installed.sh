#!/usr/bin/env bash
# The suite installed as make install installs it, into a scratch prefix:
#   installed.sh SOURCE BUILD RECORDING
# - every desktop entry is valid and the MIME file gives each file the type it is (a BioSemi
#   recording and an X11 bitmap font share "*.bdf"; a BCI2000 run is told by its first line),
#   the workbench being the one that opens recordings;
# - every program answers --help and --version without a display;
# - the installed workbench, started under Xvfb with the recording on its command line, draws its
#   traces from the installed program folder: no file of the checkout or the build is opened.
set -euo pipefail
source=$1 build=$2 recording=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
fail() { echo "$*" >&2; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
# What make install keeps for make uninstall (the install's list and its prefix).
mkdir -p "$work/installed"
cp "$build/install_manifest.txt" "$work/installed/make-install-manifest.txt"
echo "$prefix" >"$work/installed/make-install-prefix.txt"
share="$prefix/share"
app="$prefix/lib/qexstudio"
[ -x "$app/QexStudio" ] && [ -L "$prefix/bin/QexStudio" ] || fail "The workbench is not installed under $prefix."
ls "$app"/*.qxd >/dev/null 2>&1 || fail "No format driver was installed beside the programs."

# Desktop entries and MIME types.
entries=("$share"/applications/*.desktop)
[ ${#entries[@]} -gt 1 ] || fail "No desktop entries were installed."
for e in "${entries[@]}"; do
  said=$(desktop-file-validate "$e" 2>&1) && [ -z "$said" ] || fail "$(basename "$e") is not a valid desktop entry: $said"
  exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$e")
  [ -x "$prefix/bin/$exec_name" ] || fail "$(basename "$e") starts $exec_name, which is not installed."
done
update-mime-database "$share/mime" >/dev/null 2>&1
update-desktop-database "$share/applications" 2>/dev/null
export XDG_DATA_DIRS="$share:/usr/share" XDG_DATA_HOME="$work/data-home" PATH="$prefix/bin:$PATH"
printf '\377BIOSEMI%248s' '' >"$work/rec.bdf"
printf 'STARTFONT 2.1\nFONT -misc-fixed\n' >"$work/font.bdf"
printf '0       %248s' '' >"$work/rec.edf"
printf 'GDF 2.10%248s' '' >"$work/rec.gdf"
printf 'BCI2000V= 1.1 HeaderLen= 100 SourceCh= 1 StatevectorLen= 1 DataFormat= int16\r\n' >"$work/run.dat"
printf 'Brain Vision Data Exchange Header File Version 1.0\r\n' >"$work/rec.vhdr"
printf '<?xml version="1.0"?>\n<QexFile/>\n' >"$work/rec.qex"
while read -r file want; do
  got=$(gio info -a standard::content-type "$work/$file" | sed -n 's/^ *standard::content-type: //p')
  [ "$got" = "$want" ] || fail "$file is taken as \"$got\", not as $want."
done <<'TYPES'
rec.bdf application/x-biosemi-bdf
font.bdf application/x-font-bdf
rec.edf application/x-edf
rec.gdf application/x-gdf
run.dat application/x-bci2000-data
rec.vhdr application/x-brainvision-header
rec.qex application/x-qexstudio-recording
TYPES
for type in application/x-edf application/x-biosemi-bdf application/x-qexstudio-average application/x-qexstudio-recording; do
  grep -q 'qexstudio-QexStudio.desktop' <<<"$(gio mime "$type" | head -1)" || fail "A double click on a $type file does not start the workbench: $(gio mime "$type")"
done
# The tools that take such a file on their command line are offered too.
while read -r type tool; do
  grep -q "qexstudio-tool-$tool.desktop" <<<"$(gio mime "$type")" || fail "$tool is not offered for $type files."
done <<'OFFERED'
application/x-qexstudio-recording QexInspector
application/x-qexstudio-average TargetTTest
application/x-qexstudio-encoder SpellerPad
OFFERED

# --help and --version of every program, with no display.
for p in "$prefix"/bin/*; do
  name=$(basename "$p")
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p" --help) || fail "$name --help failed."
  grep -q "^usage: $name" <<<"$out" || fail "$name --help says no usage: $out"
  page=$(sed -n 's/^Its page: //p' <<<"$out")
  [ -f "$page" ] && [[ "$page" == "$share/doc/qexstudio/"* ]] || fail "$name --help names no installed page: $out"
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$p" --version) || fail "$name --version failed."
  grep -Eq "^$name of the QexStudio suite [0-9]+\.[0-9]+\.[0-9]+ \(commit [^)]+\)$" <<<"$out" ||
    fail "$name --version says: $out"
done

# The installed workbench on a recording named on its command line, from a folder of its own.
. "$source/scripts/xvfb.sh"
shot="$work/shot.png"
mkdir -p "$work/elsewhere"
cp "$recording" "$work/elsewhere/"
rec="$work/elsewhere/$(basename "$recording")"
source_real=$(cd "$source" && pwd -P) build_real=$(cd "$build" && pwd -P)
run() {
  cd "$work/elsewhere" &&
    ASAN_OPTIONS=detect_leaks=0 strace -f -qq -e trace=open,openat -o "$work/opened" \
      "$prefix/bin/QexStudio" --screenshot "$shot" "$rec"
}
in_xvfb run || fail "The installed workbench did not end well on $rec."
[ -s "$shot" ] || fail "The installed workbench saved no screenshot."
if grep -v ENOENT "$work/opened" | grep -F -e "\"$source_real/" -e "\"$build_real/" | grep -v '\.gcda"'; then
  fail "The installed workbench opened files of the checkout or the build (above)."
fi
grep -q "\"$app/EEG64.qxv\"" "$work/opened" || fail "The installed workbench did not load its viewer from $app."
grep -qF "\"$rec\"" "$work/opened" || fail "The installed workbench did not open $rec."
spread=$(convert "$shot" -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }' || fail "The installed workbench's screenshot shows a bare screen."
# make uninstall takes away all that make install put there, and refuses another prefix.
! bash "$source/scripts/uninstall.sh" "$work/installed" "$work/elsewhere-prefix" >/dev/null 2>&1 ||
  fail "make uninstall removed a suite installed under another prefix."
bash "$source/scripts/uninstall.sh" "$work/installed" "$prefix" >/dev/null || fail "make uninstall failed."
left=$(find "$prefix" -mindepth 1 | head -5)
[ -z "$left" ] || fail "make uninstall left files under $prefix: $left"
echo "Installed under $prefix: entries and MIME types valid, every program answers, the workbench drew $rec; uninstalled whole."
