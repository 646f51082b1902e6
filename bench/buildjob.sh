#!/usr/bin/env bash
# Build job benchmark: 2000 small JPEGs (320x240) through the build job
# without a window, one PDF per image against all into one PDF, in paired
# runs (bench/lib.sh). Goal: one-to-one at most 2x all-to-one, although
# every one-to-one document is made durable before it is named (in groups
# committed while the next documents are made).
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
goal=${GOAL_ONE_TO_ONE:-2}

"$tool" make "$work/one" "$count"
cp -r "$work/one" "$work/all"
echo "== $count JPEGs of 320x240 ($(du -sh "$work/one" | cut -f1))"
# One-to-one and all-to-one in turn, each run from a folder without the
# last run's PDFs, removed and synced outside the measured time (a build
# that makes its files durable would otherwise also wait for the removal
# and for its write-back).
bench_prepare='if [ "$bench_side" = ours ]; then rm -f "$work"/one/*.pdf; else rm -f "$work"/all/*.pdf; fi; sync'
bench_pair "one to one ($count PDFs) against all to one (1 PDF)" "$goal" - \
  -- "$tool" build 0 "$work/one" \
  -- "$tool" build 1 "$work/all"
bench_prepare=
echo "PDFs written: $(ls "$work"/one/*.pdf | wc -l); all-to-one output: $(stat -c %s "$work/all/all.pdf") bytes"
