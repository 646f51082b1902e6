#!/usr/bin/env bash
# The file browser list on a folder of 100 000 files (listing warm: goal
# under one second) and on a folder of 10 000 PDFs (every PDF column filled);
# times and peak memory, with "ls -l" on the same folder as a reference.
# Usage: browser.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
files=${TAMVERO_BENCH_BROWSER_FILES:-100000}
pdfs=${TAMVERO_BENCH_BROWSER_PDFS:-10000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
work=$bench_tmp
"$bin/bench_browser_listing" generate "$work/many" "$files" 0
"$bin/bench_browser_listing" generate "$work/pdfs" "$pdfs" "$pdfs"
echo "== file browser list, $files files and $pdfs PDFs, $(nproc) cores"
bench_repeat "figures" -- "$bin/bench_browser_listing" run "$work/many" "$work/pdfs"
ls -l "$work/many" >/dev/null  # warm
start=$(date +%s%N)
ls -l "$work/many" >/dev/null
end=$(date +%s%N)
printf '%-40s %9.1f ms\n' "reference: ls -l of the many files" "$(echo "($end - $start) / 1000000" | bc -l)"
