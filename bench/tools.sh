#!/usr/bin/env bash
# The PDF tools against qpdf and pdfunite (wall time and peak RSS):
#  - merge 100 PDFs of 500 pages: tool job vs qpdf --empty --pages and pdfunite;
#  - split a 10 000-page PDF into single pages: tool job vs qpdf --split-pages.
# Usage: tools.sh <folder of bench_* programs>
set -euo pipefail
bin=$1
files=${TAMVERO_BENCH_MERGE_FILES:-100}
pages=${TAMVERO_BENCH_MERGE_PAGES:-500}
splitPages=${TAMVERO_BENCH_SPLIT_PAGES:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin/bench_page_import" generate "$work/src" "$files" "$pages"
"$bin/bench_page_import" generate "$work/big" 1 "$splitPages"
sources=()
for ((i = 0; i < files; i++)); do sources+=("$work/src/src$i.pdf"); done
cat "${sources[@]}" "$work/big/src0.pdf" >/dev/null

measure() {  # label, command...
  local label=$1; shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$@" >/dev/null
  end=$(date +%s.%N)
  awk -v l="$label" -v s="$start" -v e="$end" -v r="$(cat "$work/rss")" \
    'BEGIN { printf "%-14s %8.3f s  %8d KB peak RSS\n", l, e - s, r }' | tee -a "$work/results"
}

echo "== merge, $files files x $pages pages"
measure merge-tool "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${sources[@]}"
measure merge-qpdf qpdf --empty --pages "${sources[@]}" -- "$work/merged-qpdf.pdf"
if command -v pdfunite >/dev/null; then
  measure merge-pdfunite pdfunite "${sources[@]}" "$work/merged-pdfunite.pdf"
fi
qpdf --check "$work/merged.pdf" >/dev/null && echo "merged output passes qpdf --check"

echo "== split, 1 file x $splitPages pages into single pages"
mkdir -p "$work/parts-tool" "$work/parts-qpdf"
measure split-tool "$bin/bench_tools_jobs" split "$work/big/src0.pdf" "$work/parts-tool"
measure split-qpdf qpdf --split-pages "$work/big/src0.pdf" "$work/parts-qpdf/part.pdf"
echo "tool parts: $(ls "$work/parts-tool" | wc -l), qpdf parts: $(ls "$work/parts-qpdf" | wc -l)"

awk '{ t[$1] = $2; m[$1] = $4 } END {
  if ("merge-qpdf" in t) printf "merge: tool / qpdf time %.2f memory %.2f\n", t["merge-tool"] / t["merge-qpdf"], m["merge-tool"] / m["merge-qpdf"]
  if ("merge-pdfunite" in t) printf "merge: tool / pdfunite time %.2f memory %.2f\n", t["merge-tool"] / t["merge-pdfunite"], m["merge-tool"] / m["merge-pdfunite"]
  printf "split: tool / qpdf time %.2f memory %.2f\n", t["split-tool"] / t["split-qpdf"], m["split-tool"] / m["split-qpdf"] }' "$work/results"
