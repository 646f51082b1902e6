#!/usr/bin/env bash
# Build job benchmark: 2000 small JPEGs (320x240) through the build job
# without a window, one PDF per image and all into one PDF. Prints the
# median wall time and peak memory of repeated runs (bench/lib.sh), and the
# one-to-one time against the all-to-one time of the same files (goal: at
# most 3x; every one-to-one document is made durable before it is named, in
# batches).
# Usage: buildjob.sh [folder of bench programs, or build dir]
# (scripts/bench.sh passes its build's bench folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${1:-${BUILD_DIR:-$root/build}}
tool=$build/bench_buildjob_run
[ -x "$tool" ] || tool=$build/bench/bench_buildjob_run
[ -x "$tool" ] || { echo "buildjob.sh: $tool not built" >&2; exit 1; }
work=$bench_tmp/work
mkdir -p "$work"
count=${BUILDJOB_COUNT:-2000}

# time_run LABEL MODE FOLDER: the build, each run from a folder without the
# last run's PDFs, removed and synced outside the measured time (a build
# that makes its files durable would otherwise also wait for the removal).
time_run() {
  bench_prepare="rm -f '$3'/*.pdf && sync"
  bench_single "$1" -- "$tool" build "$2" "$3"
  bench_prepare=
}

"$tool" make "$work/one" "$count"
cp -r "$work/one" "$work/all"
echo "== $count JPEGs of 320x240 ($(du -sh "$work/one" | cut -f1))"
time_run "one to one ($count PDFs)" 0 "$work/one"
one=$bench_seconds
echo "PDFs written: $(ls "$work"/one/*.pdf | wc -l)"
time_run "all to one (1 PDF)" 1 "$work/all"
all=$bench_seconds
ls -l "$work/all/all.pdf" | awk '{print "all-to-one output: " $5 " bytes"}'
bench_ratio_row "one to one / all to one" "$(awk -v a="$one" -v b="$all" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')" 3
