#!/usr/bin/env bash
# Checks that two builds of the program save the same work file: for each
# catalogue shape (flat, deep, large) it writes a synthetic catalogue of N
# articles, runs the unattended job
#   pelmora /in:bmecat:X.xml /out:pmw:X.pmw /out:error:E.txt /auto
# with each build's program and compares the two work files byte for byte.
#
#   bench/compare_workfiles.sh OLD_BUILD NEW_BUILD [N=20000]
#
# Prints "identical" or "differs" per shape; the exit status is 1 when any
# work file differs or a job fails, 2 on wrong use. The catalogues come from
# the gen_bmecat of NEW_BUILD (or of OLD_BUILD where only that one knows the
# shapes). Without a display the jobs run under xvfb-run.
set -euo pipefail
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
  echo "usage: $0 OLD_BUILD NEW_BUILD [N=20000]" >&2
  exit 2
fi
OLD=$1 NEW=$2 N=${3:-20000}
for b in "$OLD" "$NEW"; do
  [ -x "$b/pelmora" ] || { echo "missing $b/pelmora: build first" >&2; exit 2; }
done
display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

TMP=$(mktemp -d "${TMPDIR:-/tmp}/compare_workfiles_XXXXXX")
trap 'rm -rf "$TMP"' EXIT
GEN=
for b in "$NEW" "$OLD"; do
  if [ -x "$b/bench/gen_bmecat" ] && "$b/bench/gen_bmecat" 1 "$TMP/probe.xml" --shape deep 2>/dev/null; then
    GEN=$b/bench/gen_bmecat
    break
  fi
done
[ -n "$GEN" ] || { echo "neither build has a gen_bmecat that knows --shape" >&2; exit 2; }

# Runs the job of build $1 on catalogue $2 into work file $3, with settings of its own.
job() {
  local home
  home=$(mktemp -d "$TMP/home_XXXXXX")
  mkdir -p "$home/user" "$home/documents"
  PELMORA_USER_DIR=$home/user PELMORA_DOCUMENTS_DIR=$home/documents \
    display "$1/pelmora" "/in:bmecat:$2" "/out:pmw:$3" "/out:error:$3.log" /auto >/dev/null 2>&1
}

status=0
for shape in flat deep large; do
  xml=$TMP/$shape.xml
  "$GEN" "$N" "$xml" --shape "$shape"
  if ! job "$OLD" "$xml" "$TMP/$shape.old.pmw" || [ ! -s "$TMP/$shape.old.pmw" ]; then
    echo "$shape: the job of $OLD failed"
    status=1
    continue
  fi
  if ! job "$NEW" "$xml" "$TMP/$shape.new.pmw" || [ ! -s "$TMP/$shape.new.pmw" ]; then
    echo "$shape: the job of $NEW failed"
    status=1
    continue
  fi
  if cmp -s "$TMP/$shape.old.pmw" "$TMP/$shape.new.pmw"; then
    echo "$shape: identical ($N articles, $(stat -c %s "$TMP/$shape.new.pmw") bytes)"
  else
    echo "$shape: differs ($(cmp "$TMP/$shape.old.pmw" "$TMP/$shape.new.pmw" 2>&1 | head -1 | sed 's/.*: //'))"
    status=1
  fi
  rm -f "$xml" "$TMP/$shape".*.pmw
done
exit $status
