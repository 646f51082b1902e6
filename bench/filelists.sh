#!/usr/bin/env bash
# The build list on a folder of 100 000 files, 10 000 of them PDFs: adding
# (listing + PDF information on a thread pool), sorting, filtering, select
# all and invert; times and peak memory.
# Usage: filelists.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
files=${TAMVERO_BENCH_LIST_FILES:-100000}
pdfs=${TAMVERO_BENCH_LIST_PDFS:-10000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
work=$bench_tmp
"$bin/bench_filelists_lists" generate "$work/folder" "$files" "$pdfs"
echo "== build list, $files files of which $pdfs PDFs, $(nproc) cores"
bench_repeat "figures" -- "$bin/bench_filelists_lists" run "$work/folder"
