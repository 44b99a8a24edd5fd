#!/usr/bin/env bash
# make uninstall: removes what make install put under PREFIX (the files its install manifest lists,
# the links of PREFIX/bin into the program folder, then the folders left empty).
#   uninstall.sh RELEASE_BUILD PREFIX
set -euo pipefail
build=${1:-build-release}
prefix=${2:-/usr/local}
root="${DESTDIR:-}$prefix"
manifest="$build/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "make uninstall: $manifest is missing: nothing was installed from $build." >&2
  exit 1
fi
while IFS= read -r file; do
  rm -f -- "${DESTDIR:-}$file"
done <"$manifest"
for link in "$root"/bin/*; do
  [ -L "$link" ] && [[ "$(readlink "$link")" == ../lib/qexstudio/* ]] && rm -f -- "$link"
done
rm -f -- "$root/lib/qexstudio/libfftw3.so.3"
for dir in "$root/lib/qexstudio" "$root/share/doc/qexstudio"; do
  [ -d "$dir" ] && find "$dir" -depth -type d -empty -delete
done
command -v update-mime-database >/dev/null && [ -d "$root/share/mime" ] && update-mime-database "$root/share/mime" || true
command -v update-desktop-database >/dev/null && [ -d "$root/share/applications" ] && update-desktop-database "$root/share/applications" || true
echo "make uninstall: removed the suite from $root."
