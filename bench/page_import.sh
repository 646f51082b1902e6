#!/usr/bin/env bash
# Imports every page of 100 PDFs of 500 pages into one document: our engine
# against qpdf --empty --pages and pdfunite (wall time and peak RSS).
# Usage: page_import.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
files=${TAMVERO_BENCH_IMPORT_FILES:-100}
pages=${TAMVERO_BENCH_IMPORT_PAGES:-500}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench_page_import" generate "$work/src" "$files" "$pages"
sources=()
for ((i = 0; i < files; i++)); do sources+=("$work/src/src$i.pdf"); done
cat "${sources[@]}" >/dev/null

measure() {  # label, command...
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v l="$label" -v s="$start" -v e="$end" -v r="$(cat "$work/rss")" \
    'BEGIN { printf "%-10s %8.3f s  %8d KB peak RSS\n", l, e - s, r }' | tee -a "$work/results"
}

echo "== page import, $files files x $pages pages"
measure engine "$bin/bench_page_import" run "$work/out-engine.pdf" "${sources[@]}"
measure qpdf qpdf --empty --pages "${sources[@]}" -- "$work/out-qpdf.pdf"
if command -v pdfunite >/dev/null; then
  measure pdfunite pdfunite "${sources[@]}" "$work/out-pdfunite.pdf"
fi
qpdf --check "$work/out-engine.pdf" >/dev/null && echo "engine output passes qpdf --check"
awk '{ t[$1] = $2; m[$1] = $4 } END {
  for (k in t) if (k != "engine") printf "engine / %-8s time %.2f  memory %.2f\n", k, t["engine"] / t[k], m["engine"] / m[k] }' "$work/results"
