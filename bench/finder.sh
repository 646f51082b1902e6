#!/usr/bin/env bash
# The document-info finder over 100 000 files in ten folders, 10 000 of them
# PDFs: gathering (with one document-information read per PDF), batches of
# 10 000 handed between the two workers, matching and the results' second
# read; time and peak memory.
# Usage: finder.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
files=${TAMVERO_BENCH_FINDER_FILES:-100000}
pdfs=${TAMVERO_BENCH_FINDER_PDFS:-10000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
work=$bench_tmp
"$bin/bench_finder_search" generate "$work/tree" "$files" "$pdfs"
echo "== document-info finder, $files files of which $pdfs PDFs, $(nproc) cores"
bench_repeat "figures" -- "$bin/bench_finder_search" run "$work/tree"
