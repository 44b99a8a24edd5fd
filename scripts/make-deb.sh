#!/usr/bin/env bash
# make deb: a Debian package of the optimised tree (CPack's DEB generator; dpkg-shlibdeps finds
# the libraries it depends on), then lintian over it when lintian is installed.
#   make-deb.sh [RELEASE_BUILD]
set -euo pipefail
build=${1:-build-release}
cd "$(dirname "$0")/.."
out="$build/package"
mkdir -p "$out"
# The copyright and the changelog are the package's own, in Debian's form (lintian asks for both).
staging="$build/debian-doc"
mkdir -p "$staging"
cp scripts/debian/copyright "$staging/copyright"
gzip -9n <scripts/debian/changelog >"$staging/changelog.gz"
(cd "$build" && cpack -G DEB -B "$(pwd)/package" >/dev/null)
deb=$(ls -t "$out"/qexstudio_*.deb | head -1)
echo "make deb: $deb"
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb"
fi
echo "Install it with: sudo apt install ./$deb   (and remove it with: sudo apt remove qexstudio)"
