#!/usr/bin/env bash
# Small PDFs whose content is costly to copy (bench/hostile_content.cpp: a
# part that inflates to 2 GB, one stream named 1 500 times with and without
# its state between q and Q, 100 pages sharing 40 MB of content (with one
# crop box, and each showing another window of it), 100 pages
# sharing 30 MB and a /Resources with a font nothing draws, 100 pages of
# three parts sharing the first and last (20 MB each), a form's /DR of
# 3 000 names placed 100 times), each through a build written page by page
# and one written at close (linearized), a merge and a split. Prints the
# median time and peak memory of each (goal: each within 2 s and 300 MB),
# the output's size and the warning lines.
# Usage: hostile_content.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
work=$bench_tmp/work
mkdir -p "$work"
"$bin/bench_hostile_content" generate "$work"
for name in bomb repeated repeatedclosed shared sharedcrops unusedfont sharedparts dr; do
  src=$work/$name.pdf
  times=1
  [ "$name" = dr ] && times=100
  echo "== $name.pdf ($(du -h "$src" | cut -f1)), placed $times time(s)"
  for writing in page close; do
    bench_single "build written $writing" -- "$bin/bench_hostile_content" run "$writing" "$work/out.pdf" "$src" "$times"
    echo "  output $(stat -c %s "$work/out.pdf") bytes; $(sed 's/^/said: /' "$bench_tmp/err" | head -n 2)"
  done
  [ "$name" = dr ] && continue  # the tools take each source once
  bench_single "merge" -- "$bin/bench_tools_jobs" merge "$work/merged.pdf" "$src"
  mkdir -p "$work/parts"
  bench_prepare='rm -rf "$work/parts"/*'
  bench_single "split" -- "$bin/bench_tools_jobs" split "$src" "$work/parts"
  bench_prepare=
done
