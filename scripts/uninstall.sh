#!/usr/bin/env bash
# make uninstall: removes what make install put under PREFIX (the files its install manifest lists,
# the links of PREFIX/bin into the program folder, then the folders left empty).
#   uninstall.sh RELEASE_BUILD PREFIX
set -euo pipefail
build=${1:-build-release}
prefix=${2:-/usr/local}
root="${DESTDIR:-}$prefix"
# make install keeps its own list (make deb's packaging writes CMake's list again, with the
# package's paths): only files under the prefix asked for are removed.
manifest="$build/make-install-manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "make uninstall: $manifest is missing: nothing was installed from $build." >&2
  exit 1
fi
installed_at=$(sed -n 1p "$build/make-install-prefix.txt" 2>/dev/null || true)
if [ "$installed_at" != "$root" ]; then
  echo "make uninstall: the suite was installed from $build under ${installed_at:-an unknown prefix}, not under $root; nothing was removed." >&2
  exit 1
fi
while IFS= read -r file || [ -n "$file" ]; do
  case "$file" in
    "$prefix"/*) rm -f -- "${DESTDIR:-}$file" ;;
  esac
done <"$manifest"
for link in "$root"/bin/*; do
  [ -L "$link" ] && [[ "$(readlink "$link")" == ../lib/qexstudio/* ]] && rm -f -- "$link"
done
rm -f -- "$root/lib/qexstudio/libfftw3.so.3"
for dir in "$root/lib/qexstudio" "$root/share/doc/qexstudio"; do
  [ -d "$dir" ] && find "$dir" -depth -type d -empty -delete
done
# The databases make install brought up to date: made again from what is left, or removed with
# the last package or entry they were made of.
if [ -d "$root/share/mime" ]; then
  if [ -z "$(ls -A "$root/share/mime/packages" 2>/dev/null)" ]; then
    rm -rf -- "$root/share/mime"
  elif command -v update-mime-database >/dev/null; then
    update-mime-database "$root/share/mime" || true
  fi
fi
if [ -d "$root/share/applications" ]; then
  if ! ls "$root/share/applications"/*.desktop >/dev/null 2>&1; then
    rm -f -- "$root/share/applications/mimeinfo.cache"
  elif command -v update-desktop-database >/dev/null; then
    update-desktop-database "$root/share/applications" || true
  fi
fi
# The folders make install made, when nothing else is left in them (deepest first).
for dir in share/applications share/icons/hicolor/scalable/apps share/icons/hicolor/scalable share/icons/hicolor \
  share/icons share/doc share lib bin; do
  [ -d "$root/$dir" ] && rmdir --ignore-fail-on-non-empty "$root/$dir" 2>/dev/null || true
done
rm -f -- "$build/make-install-manifest.txt" "$build/make-install-prefix.txt"
echo "make uninstall: removed the suite from $root."
