#!/usr/bin/env bash
# Pages full of annotations through the merge tool job, each figure the
# median of paired runs (bench/lib.sh) with its goal:
#  - one page of 1 000, 10 000 and 32 768 links, and 1 000 pages of 100
#    links (half of them to other pages, half to addresses), against
#    qpdf --empty --pages: time and peak memory at most qpdf's;
#  - form pages (a text field with its appearance, a link to the next page
#    and a comment with its popup on each), N copies of a form of P pages
#    merged, against pdfunite: time at most pdfunite's; then the memory the
#    merge takes per widget (the peak of N copies less that of one, over the
#    widgets added).
# Each memory figure is also given as the job's own share: the peak less
# that of the same tool merging one page without annotations (mostly the
# process's start-up, which for a small page outweighs the job).
# Usage: annotations.sh <folder of bench_* programs>
#   TAMVERO_BENCH_LINK_PAGES   "pages:links" sets (default "1:1000 1:10000 1:32768 1000:100")
#   TAMVERO_BENCH_FORM_COPIES  copies of the form merged (default 10)
#   TAMVERO_BENCH_FORM_PAGES   pages of the form (default 100)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
sets=${TAMVERO_BENCH_LINK_PAGES:-1:1000 1:10000 1:32768 1000:100}
copies=${TAMVERO_BENCH_FORM_COPIES:-10}
formPages=${TAMVERO_BENCH_FORM_PAGES:-100}
goal_time=${GOAL_ANNOTATION_TIME:-1.0}
goal_memory=${GOAL_ANNOTATION_MEMORY:-1.0}
work=$bench_tmp/work
mkdir -p "$work"

peak() {  # command... -> peak RSS in KiB of one run
  /usr/bin/time -f "%M" -o "$work/rss" "$@" > /dev/null 2>&1
  tail -n 1 "$work/rss"
}
"$bin/bench_annotated_pages" links "$work/bare.pdf" 1 0
ours_base=$(peak "$bin/bench_tools_jobs" merge "$work/bare-out.pdf" "$work/bare.pdf")
qpdf_base=$(peak qpdf --empty --pages "$work/bare.pdf" -- "$work/bare-qpdf.pdf")
unite_base=$(peak pdfunite "$work/bare.pdf" "$work/bare-unite.pdf")

share_row() {  # label ours-KiB peer-KiB ours-base peer-base
  awk -v l="$1" -v o="$2" -v p="$3" -v ob="$4" -v pb="$5" 'BEGIN {
    printf "  %-36s %6d KiB / %6d KiB = %.2f\n", l, o - ob, p - pb, (p - pb > 0) ? (o - ob) / (p - pb) : 0 }'
}

for set in $sets; do
  pages=${set%%:*} links=${set##*:}
  src=$work/links-$pages-$links.pdf
  "$bin/bench_annotated_pages" links "$src" "$pages" "$links"
  echo "== merge of $pages page(s) of $links links ($(du -h "$src" | cut -f1))"
  bench_pair "links against qpdf" "$goal_time" "$goal_memory" \
    -- "$bin/bench_tools_jobs" merge "$work/out.pdf" "$src" \
    -- qpdf --empty --pages "$src" -- "$work/out-qpdf.pdf"
  share_row "job share of memory, ours / qpdf" "$(peak "$bin/bench_tools_jobs" merge "$work/out.pdf" "$src")" \
    "$(peak qpdf --empty --pages "$src" -- "$work/out-qpdf.pdf")" "$ours_base" "$qpdf_base"
  qpdf --check "$work/out.pdf" > /dev/null && echo "  output passes qpdf --check"
  kept=$(grep -a -o '/Subtype /Link' "$work/out.pdf" | wc -l)
  echo "  links in the output: $kept of $((pages * links))"
  rm -f "$src" "$work"/out*.pdf
done

form=$work/form.pdf
"$bin/bench_annotated_pages" forms "$form" "$formPages"
forms=()
for ((i = 0; i < copies; i++)); do ln "$form" "$work/form$i.pdf"; forms+=("$work/form$i.pdf"); done
echo "== merge of $copies copies of a form of $formPages pages (a widget, a link and a comment a page)"
bench_pair "form pages against pdfunite" "$goal_time" "$goal_memory" \
  -- "$bin/bench_tools_jobs" merge "$work/out.pdf" "${forms[@]}" \
  -- pdfunite "${forms[@]}" "$work/out-unite.pdf"
share_row "job share of memory, ours / pdfunite" "$(peak "$bin/bench_tools_jobs" merge "$work/out.pdf" "${forms[@]}")" \
  "$(peak pdfunite "${forms[@]}" "$work/out-unite.pdf")" "$ours_base" "$unite_base"
qpdf --check "$work/out.pdf" > /dev/null && echo "  output passes qpdf --check"
one=$(peak "$bin/bench_tools_jobs" merge "$work/out.pdf" "${forms[0]}")
all=$(peak "$bin/bench_tools_jobs" merge "$work/out.pdf" "${forms[@]}")
unite_one=$(peak pdfunite "${forms[0]}" "$work/out-unite.pdf")
unite_all=$(peak pdfunite "${forms[@]}" "$work/out-unite.pdf")
awk -v a="$all" -v o="$one" -v ua="$unite_all" -v uo="$unite_one" -v w="$(((copies - 1) * formPages))" 'BEGIN {
  printf "  memory per widget (with its page, link and comment): ours %.0f B, pdfunite %.0f B\n",
    (a - o) * 1024 / w, (ua - uo) * 1024 / w }'
