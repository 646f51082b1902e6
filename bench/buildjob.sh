#!/usr/bin/env bash
# Build job benchmark: 2000 small JPEGs (320x240) through the build job
# without a window, one PDF per image and all into one PDF. Prints wall
# time and peak memory. Usage: buildjob.sh [folder of bench programs, or
# build dir] (scripts/bench.sh passes its build's bench folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
tool=$build/bench_buildjob_run
[ -x "$tool" ] || tool=$build/bench/bench_buildjob_run
[ -x "$tool" ] || { echo "buildjob.sh: $tool not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
count=${BUILDJOB_COUNT:-2000}

time_run() {
  local label=$1; shift
  sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null
  read -r seconds kib < "$work/time"
  printf '%-30s %8.2f s %9d KiB\n' "$label" "$seconds" "$kib"
}

"$tool" make "$work/one" "$count"
cp -r "$work/one" "$work/all"
echo "== $count JPEGs of 320x240 ($(du -sh "$work/one" | cut -f1))"
time_run "one to one ($count PDFs)" "$tool" build 0 "$work/one"
echo "PDFs written: $(ls "$work"/one/*.pdf | wc -l)"
time_run "all to one (1 PDF)" "$tool" build 1 "$work/all"
ls -l "$work/all/all.pdf" | awk '{print "all-to-one output: " $5 " bytes"}'
