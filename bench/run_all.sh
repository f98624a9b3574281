#!/usr/bin/env bash
# Runs the speed benchmarks of a large catalogue one after the other and prints
# every figure with its floor beside it (xmllint --stream, cp), in one run:
#   reader      first read in a fresh process and best read, against xmllint
#   work file   save and load (also a first load in a fresh process), against cp
#   jobs        unattended open + save as work file, each in a fresh process,
#               against xmllint; peak resident size; growth from N to 3 N
#   window      tree shown after a load, expanding a large group, memory
#               given back after the catalogue is closed
#   database    rows per second into SQLite and into a MariaDB server of the
#               run beside the CSV export, first run and best (only where the
#               MariaDB server program is installed)
#
#   bench/run_all.sh [N=100000] [BUILD_DIR=build]
#
# Needs the built program (scripts/build.sh) and about 4 GB in $TMPDIR for N =
# 100000 (the 3 N catalogue is 1.4 GB). Without a display the programs that
# need one run under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
N=${1:-100000}
B=${2:-${BUILD_DIR:-build}}/bench
for prog in bench_reader bench_workfile bench_job bench_gui; do
  [ -x "$B/$prog" ] || { echo "missing $B/$prog: build first (scripts/build.sh)" >&2; exit 1; }
done
display() {
  if [ -n "${DISPLAY:-}" ]; then "$@"; else xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; fi
}

TMP=$(mktemp -d "${TMPDIR:-/tmp}/run_all_XXXXXX")
trap 'rm -rf "$TMP"' EXIT
XML="$TMP/c$N.xml"
"$B/gen_bmecat" "$N" "$XML"

date
echo "== reader, $N articles"
"$B/bench_reader" --file "$XML"
echo
echo "== reader, $((3 * N)) articles"
"$B/bench_reader" "$((3 * N))"
echo
echo "== work file, $N articles"
"$B/bench_workfile" --file "$XML" --dir "$TMP"
echo
echo "== unattended jobs, $N and $((3 * N)) articles"
display "$B/bench_job" --sizes "$N,$((3 * N))"
echo
echo "== main window, $N articles"
display "$B/bench_gui" --file "$XML"
if [ -x "$B/bench_database" ] && { [ -x /usr/sbin/mariadbd ] || command -v mariadbd >/dev/null 2>&1; }; then
  echo
  echo "== database export, $N articles"
  "$B/bench_database" "$N" "$TMP"
fi
