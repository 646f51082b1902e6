#!/usr/bin/env bash
# Split parts carry the resources their pages draw with: a generated PDF
# whose pages share one /Resources of F standard fonts and I images (9 KB of
# noise each), each page drawing one font and one image, split into
# single pages by the split tool job and by qpdf --split-pages (which drops
# the fonts and XObjects a page does not name). Prints the total size of the
# parts of each (goal: ours at most qpdf's) and the paired time and memory
# of the split (bench/lib.sh).
# Usage: page_resources.sh <folder of bench_* programs>
#   TAMVERO_BENCH_RESOURCE_PAGES  pages (default 1000)
#   TAMVERO_BENCH_RESOURCE_FONTS  fonts in the shared /Resources (default 20)
#   TAMVERO_BENCH_RESOURCE_IMAGES images in it (default 10)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
pages=${TAMVERO_BENCH_RESOURCE_PAGES:-1000}
fonts=${TAMVERO_BENCH_RESOURCE_FONTS:-20}
images=${TAMVERO_BENCH_RESOURCE_IMAGES:-10}
goal_size=${GOAL_PART_SIZE:-1.0}
work=$bench_tmp/work
mkdir -p "$work/parts-ours" "$work/parts-peer"
src=$work/shared.pdf
"$bin/bench_annotated_pages" shared "$src" "$pages" "$fonts" "$images"
echo "== split of $pages pages sharing $fonts fonts and $images images ($(du -h "$src" | cut -f1))"
bench_prepare='rm -rf "$work/parts-$bench_side"/* && sync'
bench_pair "split against qpdf" - - \
  -- "$bin/bench_tools_jobs" split "$src" "$work/parts-ours" \
  -- qpdf --split-pages "$src" "$work/parts-peer/part.pdf"
bench_prepare=
# The folders hold the last pair's parts.
ours=$(cat "$work"/parts-ours/*.pdf | wc -c)
peer=$(cat "$work"/parts-peer/*.pdf | wc -c)
echo "  parts: ours $(ls "$work/parts-ours" | wc -l) files, $ours bytes; qpdf $(ls "$work/parts-peer" | wc -l) files, $peer bytes"
bench_ratio_row "part size ours / qpdf" "$(awk -v a="$ours" -v b="$peer" 'BEGIN { printf "%.3f", a / b }')" "$goal_size"
awk -v a="$ours" -v b="$peer" -v n="$pages" 'BEGIN { printf "  ours beyond qpdf: %.0f bytes a part\n", (a - b) / n }'
first=$(ls "$work"/parts-ours/*.pdf | head -n 1)
qpdf --check "$first" > /dev/null && echo "  a part passes qpdf --check"
