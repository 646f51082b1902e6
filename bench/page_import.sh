#!/usr/bin/env bash
# Imports every page of 100 PDFs of 500 pages into one document: our engine
# against qpdf --empty --pages and pdfunite, each figure the median of paired
# runs with its ratio and goal (bench/lib.sh).
# Usage: page_import.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
files=${TAMVERO_BENCH_IMPORT_FILES:-100}
pages=${TAMVERO_BENCH_IMPORT_PAGES:-500}
goal_time=${GOAL_IMPORT_TIME:-1.0}
goal_memory=${GOAL_IMPORT_MEMORY:-1.0}
work=$bench_tmp/work
mkdir -p "$work"
"$bin/bench_page_import" generate "$work/src" "$files" "$pages"
sources=()
for ((i = 0; i < files; i++)); do sources+=("$work/src/src$i.pdf"); done
cat "${sources[@]}" >/dev/null

echo "== page import, $files files x $pages pages"
bench_pair "engine against qpdf" "$goal_time" "$goal_memory" \
  -- "$bin/bench_page_import" run "$work/out-engine.pdf" "${sources[@]}" \
  -- qpdf --empty --pages "${sources[@]}" -- "$work/out-qpdf.pdf"
if command -v pdfunite >/dev/null; then
  bench_pair "engine against pdfunite" "$goal_time" "$goal_memory" \
    -- "$bin/bench_page_import" run "$work/out-engine.pdf" "${sources[@]}" \
    -- pdfunite "${sources[@]}" "$work/out-pdfunite.pdf"
fi
qpdf --check "$work/out-engine.pdf" >/dev/null && echo "engine output passes qpdf --check"
