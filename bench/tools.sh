#!/usr/bin/env bash
# The PDF tools against qpdf and pdfunite, each figure the median of paired
# runs (bench/lib.sh), time and peak memory side by side with the goals:
#  - merge 10, 100 and 300 PDFs of 500 pages: tool job vs pdfunite at each
#    size (time and memory), and vs qpdf --empty --pages up to 100 files
#    (qpdf's merge time grows with the square of the file count: about
#    200 s a run at 300 files, which would only lengthen the bench);
#  - split a 10 000-page PDF into single pages: tool job vs qpdf --split-pages
#    (goal 0.8 for the time), once plain and once with a text field on every
#    page (a form of 10 000 fields, which every part's fields are found in).
# Usage: tools.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
read -r -a counts <<< "${TAMVERO_BENCH_MERGE_COUNTS:-10 100 300}"
pages=${TAMVERO_BENCH_MERGE_PAGES:-500}
splitPages=${TAMVERO_BENCH_SPLIT_PAGES:-10000}
goal_time=${GOAL_TOOLS_TIME:-1.0}
goal_memory=${GOAL_TOOLS_MEMORY:-1.0}
# The split makes every part durable (qpdf does not) and still aims well
# below qpdf's time.
goal_split_time=${GOAL_SPLIT_TIME:-0.8}
work=$bench_tmp/work
mkdir -p "$work"
most=0
for n in "${counts[@]}"; do [ "$n" -gt "$most" ] && most=$n; done
"$bin/bench_page_import" generate "$work/src" "$most" "$pages"
"$bin/bench_page_import" generate "$work/big" 1 "$splitPages"
"$bin/bench_page_import" generate-form "$work/form" 1 "$splitPages"

for n in "${counts[@]}"; do
  sources=()
  for ((i = 0; i < n; i++)); do sources+=("$work/src/src$i.pdf"); done
  cat "${sources[@]}" > /dev/null
  echo "== merge, $n files x $pages pages"
  if command -v pdfunite > /dev/null; then
    bench_pair "merge $n files against pdfunite" "$goal_time" "$goal_memory" \
      -- "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${sources[@]}" \
      -- pdfunite "${sources[@]}" "$work/merged-pdfunite.pdf"
  fi
  if [ "$n" -le "${TAMVERO_BENCH_QPDF_MERGE_MAX:-100}" ]; then
    bench_pair "merge $n files against qpdf" "$goal_time" "$goal_memory" \
      -- "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${sources[@]}" \
      -- qpdf --empty --pages "${sources[@]}" -- "$work/merged-qpdf.pdf"
  fi
  qpdf --check "$work/merged.pdf" > /dev/null && echo "merged output passes qpdf --check"
  rm -f "$work"/merged*.pdf
done

split_bench() {  # <what> <source>
  echo "== split, $1 into single pages"
  mkdir -p "$work/parts-ours" "$work/parts-peer"
  # Each run starts from empty folders, so no run meets the last one's parts;
  # the removal and its write-back stay outside the measured time.
  bench_prepare='rm -rf "$work/parts-$bench_side"/* && sync'
  bench_pair "split ($1) against qpdf" "$goal_split_time" "$goal_memory" \
    -- "$bin/bench_tools_jobs" split "$2" "$work/parts-ours" \
    -- qpdf --split-pages "$2" "$work/parts-peer/part.pdf"
  bench_prepare=
  echo "tool parts: $(ls "$work/parts-ours" | wc -l), qpdf parts: $(ls "$work/parts-peer" | wc -l)"
  rm -rf "$work/parts-ours" "$work/parts-peer"
}
split_bench "1 file x $splitPages pages" "$work/big/src0.pdf"
split_bench "1 file x $splitPages pages with a field each" "$work/form/src0.pdf"
