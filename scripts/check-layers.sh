#!/usr/bin/env bash
# The folders stand in layers, from the ground up; a file includes only headers
# of its own folder and of the folders below it. The core (the folders up to
# document/) includes no wx header either: it runs without a display.
#
#   scripts/check-layers.sh [DIR]
#
# Checks the C++ files of DIR (default: this repository; the files git tracks
# in a git checkout, else every .h and .cpp below DIR). An include is ranked by
# the file it names: written from the root of the tree ("views/X.h", <views/X.h>)
# or relative to the including file ("../app/X.h", "X.h" beside it), with "."
# and ".." taken out ("views/../app/X.h" is app/X.h), whatever blanks or tabs
# stand around "#" and "include". Prints one
# FAIL line per include that points up and exits 1 when there is any.
set -euo pipefail
DIR=${1:-"$(dirname "$0")/.."}
cd "$DIR"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files '*.h' '*.cpp')
else
  mapfile -t files < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) | sed 's|^\./||' | sort)
fi
[ ${#files[@]} -eq 0 ] && exit 0
{
  printf '%s\n' "${files[@]}"
  echo "//"
  grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${files[@]}" || true
} | awk '
  BEGIN {
    n = split("platform base model reader export document platform/wx dialogs views app", layer, " ")
    core_top = 6  # document
    listing = 1
  }
  # the place of a path'"'"'s folder in the layers (1 = ground), 0 outside them;
  # the longest folder wins (platform/wx over platform)
  function layer_of(path,   i, best, len) {
    best = 0; len = 0
    for (i = 1; i <= n; i++)
      if (index(path, layer[i] "/") == 1 && length(layer[i]) > len) { best = i; len = length(layer[i]) }
    return best
  }
  # a path with "." and ".." taken out; "" when it climbs above the root
  function normal(path,   parts, k, i, out, m) {
    k = split(path, parts, "/"); m = 0
    for (i = 1; i <= k; i++) {
      if (parts[i] == "" || parts[i] == ".") continue
      if (parts[i] == "..") { if (m == 0) return ""; m--; continue }
      stack[++m] = parts[i]
    }
    out = ""
    for (i = 1; i <= m; i++) out = out (i > 1 ? "/" : "") stack[i]
    return out
  }
  listing && $0 == "//" { listing = 0; next }
  listing { known[$0] = 1; next }
  {
    file = substr($0, 1, index($0, ":") - 1)
    line = substr($0, index($0, ":") + 1)
    quoted = line ~ /^[[:space:]]*#[[:space:]]*include[[:space:]]*"/
    inc = line; sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]/, "", inc); sub(/[>"].*$/, "", inc)
    from = layer_of(file)
    if (from == 0) next
    if (inc ~ /^wx\//) {
      if (from <= core_top) { print "FAIL: " file " includes <" inc ">: the core includes no wx header"; bad = 1 }
      next
    }
    # a quoted name is looked for beside the including file first, as the
    # compiler does; "./" and "../" always start there. A name from the root
    # is ranked by where it ends up, not by the folder it starts in.
    target = normal(inc)
    if (quoted) {
      dir = file; if (!sub(/\/[^\/]*$/, "", dir)) dir = ""
      beside = normal((dir == "" ? "" : dir "/") inc)
      if (inc ~ /^\.\.?\// || (beside != "" && (beside in known))) target = beside
    }
    to = layer_of(target)
    if (to > from) {
      print "FAIL: " file " (" layer[from] "/) includes " inc " (" layer[to] "/, a layer above)"; bad = 1
    }
  }
  END { exit bad }'
