#!/usr/bin/env bash
# Build job benchmark: 2000 small JPEGs (320x240) through the build job
# without a window, one PDF per image and all into one PDF. Prints wall
# time and peak memory, and the one-to-one time against the all-to-one time
# of the same files (goal: at most 3x; every one-to-one document is made
# durable before it is named, in batches). Usage: buildjob.sh [folder of bench programs, or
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
  echo "$seconds" > "$work/last"
}

"$tool" make "$work/one" "$count"
cp -r "$work/one" "$work/all"
echo "== $count JPEGs of 320x240 ($(du -sh "$work/one" | cut -f1))"
time_run "one to one ($count PDFs)" "$tool" build 0 "$work/one"
one=$(cat "$work/last")
echo "PDFs written: $(ls "$work"/one/*.pdf | wc -l)"
time_run "all to one (1 PDF)" "$tool" build 1 "$work/all"
all=$(cat "$work/last")
ls -l "$work/all/all.pdf" | awk '{print "all-to-one output: " $5 " bytes"}'
awk -v a="$one" -v b="$all" 'BEGIN { if (b > 0) printf "one to one / all to one: %.1fx (goal: at most 3x)\n", a / b }'
