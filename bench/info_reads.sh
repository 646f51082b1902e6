#!/usr/bin/env bash
# Information reads (page count + Title, Author, Subject, Keywords) over 5000
# small PDFs: our engine in one process against pdfinfo per file.
# Usage: info_reads.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
count=${TAMVERO_BENCH_INFO_FILES:-5000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench_info_reads" generate "$work/pdfs" "$count"
"$bin/bench_info_reads" run "$work/pdfs" >/dev/null   # warm the page cache
echo "== information reads, $count files, one core"
taskset -c 0 "$bin/bench_info_reads" run "$work/pdfs"
if command -v pdfinfo >/dev/null; then
  start=$(date +%s.%N)
  for f in "$work"/pdfs/*.pdf; do pdfinfo "$f" >/dev/null; done
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" -v n="$count" 'BEGIN { printf "pdfinfo per file: %.3f s, %.0f files/s\n", e - s, n / (e - s) }'
fi
