#!/usr/bin/env bash
# Small PDFs whose content is costly to copy (bench/hostile_content.cpp: a
# part that inflates to 2 GB, one stream named 1 500 times with and without
# its state between q and Q, 100 pages sharing 40 MB of content (with one
# crop box, and each showing another window of it), 100 pages
# sharing 30 MB and a /Resources with a font nothing draws, 100 pages of
# three parts sharing the first and last (20 MB each), a form's /DR of
# 3 000 names placed 100 times; 200 pages of a shared part and an own part
# that leaves the text state set, 100 pages whose shared part leaves a q and
# a colour, a part of 1 GiB named twice, a page and two pages of three parts
# of 31 MB), each through a build written page by page, one written at close
# (linearized) and one of two pages a sheet (pages that share a sheet drawn
# as forms, a page alone on its sheet as stored), a merge and a split, beside libqpdf's
# own copy of the pages in the same run.
# Prints the median time and peak memory of each (goal: each within 2 s and
# 300 MB, and within 2x libqpdf's time + 0.1 s and 1.5x its size), the
# output's size and the warning lines.
# Usage: hostile_content.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
work=$bench_tmp/work
mkdir -p "$work"
"$bin/bench_hostile_content" generate "$work"
for name in ${HOSTILE_CONTENT_FILES:-bomb repeated repeatedclosed shared sharedcrops unusedfont sharedparts dr owntf sharedstate bombtwice threeparts threepartstwice}; do
  src=$work/$name.pdf
  times=1
  [ "$name" = dr ] && times=100
  echo "== $name.pdf ($(du -h "$src" | cut -f1)), placed $times time(s)"
  if [ "$name" != dr ]; then
    bench_single "libqpdf's copy" -- "$bin/bench_hostile_content" qpdf "$work/qpdf.pdf" "$src"
    echo "  output $(stat -c %s "$work/qpdf.pdf") bytes"
  fi
  for writing in page close twoup; do
    bench_single "build written $writing" -- "$bin/bench_hostile_content" run "$writing" "$work/out.pdf" "$src" "$times"
    echo "  output $(stat -c %s "$work/out.pdf") bytes; $(sed 's/^/said: /' "$bench_tmp/err" | head -n 2)"
  done
  [ "$name" = dr ] && continue  # the tools take each source once
  bench_single "merge" -- "$bin/bench_tools_jobs" merge "$work/merged.pdf" "$src"
  echo "  output $(stat -c %s "$work/merged.pdf") bytes"
  mkdir -p "$work/parts"
  bench_prepare='rm -rf "$work/parts"/*'
  bench_single "split" -- "$bin/bench_tools_jobs" split "$src" "$work/parts"
  echo "  output $(du -cb "$work/parts"/* | tail -n 1 | cut -f1) bytes in all"
  bench_prepare=
done
