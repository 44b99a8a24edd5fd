#!/usr/bin/env bash
# Starts the workbench from the build's program folder on the bundled sample recording.
set -euo pipefail
build=${1:-build}
bin="$build/bin"
if [ ! -x "$bin/QexStudio" ]; then
  echo "The workbench (QexStudio) is not part of this build yet: the libraries in $bin were built,"
  echo "and the tests show what works so far (make test). This command will start the workbench"
  echo "once it lands."
  exit 0
fi
exec "$bin/QexStudio" "$@"
