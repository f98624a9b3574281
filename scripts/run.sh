#!/usr/bin/env bash
# Installs dependencies, builds and starts the program (build/pelmora). Without
# a file it opens a copy of the bundled sample catalogue in the documents
# folder, so that saving never writes into the checkout. Without a display it
# starts the program under xvfb-run, on a virtual screen nobody sees.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
./scripts/build.sh
BIN=build/pelmora
if [ $# -eq 0 ]; then
  # the program's documents folder: $PELMORA_DOCUMENTS_DIR, else
  # $XDG_DOCUMENTS_DIR/Pelmora, else ~/Documents/Pelmora
  docs=${PELMORA_DOCUMENTS_DIR:-}
  if [ -z "$docs" ]; then
    base=${XDG_DOCUMENTS_DIR:-}
    case "$base" in /*) ;; *) base="$HOME/Documents" ;; esac
    docs="$base/Pelmora"
  fi
  sample="$docs/Beispielkatalog"
  mkdir -p "$sample/bilder"
  # a copy made earlier stays as it is, with whatever was saved beside it
  cp -n res/sample_catalog.xml "$sample/"
  cp -n res/bilder/* "$sample/bilder/"
  set -- "$sample/sample_catalog.xml"
  echo "sample catalogue: $sample/sample_catalog.xml"
fi
if [ -n "${DISPLAY:-}" ]; then
  exec "$BIN" "$@"
else
  echo "no display: the program runs under xvfb-run, where nobody sees it; end it with Ctrl+C" >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$BIN" "$@"
fi
