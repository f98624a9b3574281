#!/usr/bin/env bash
# Installs dependencies, builds and starts the program; without a file it opens
# the bundled sample catalogue. Runs under xvfb-run when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/pelmora
if [ $# -eq 0 ]; then
  set -- "$PWD/res/sample_catalog.xml"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$BIN" "$@"
else
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN" "$@"
fi
