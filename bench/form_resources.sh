#!/usr/bin/env bash
# Copies of a form whose widgets all name its one /DR of many fonts
# (bench_annotated_pages shareddr: 4 pages, 400 text fields, 3 000 fonts)
# through every job that copies them, each paired with qpdf's copy of the
# same pages (qpdf --empty --pages ... --) in one run (bench/lib.sh):
#  - the merge tool job of N copies;
#  - all-to-one builds of N copies, 1, 2 and 4 pages a sheet, written page
#    by page and at close (linearized);
#  - the split tool job and an extraction of two pages of one copy.
# Goal of each: at most 2x qpdf's time + 0.1 s, and an output at most 1.5x
# the size of qpdf's (split: of qpdf --split-pages', all parts together).
# Usage: form_resources.sh <folder of bench_* programs>
#   TAMVERO_BENCH_DR_COPIES   copies merged and built (default "5 20")
#   TAMVERO_BENCH_DR_FORM     "pages widgets fonts" of the form (default "4 400 3000")
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
read -r -a copiesList <<< "${TAMVERO_BENCH_DR_COPIES:-5 20}"
read -r formPages formWidgets formFonts <<< "${TAMVERO_BENCH_DR_FORM:-4 400 3000}"
work=$bench_tmp/work
mkdir -p "$work"
form=$work/form.pdf
"$bin/bench_annotated_pages" shareddr "$form" "$formPages" "$formWidgets" "$formFonts"
echo "== a form of $formPages pages, $formWidgets widgets naming its /DR of $formFonts fonts ($(du -h "$form" | cut -f1))"

# Prints the goal's verdict for the last bench_pair: `ours` and `peer` are
# the outputs (files, or folders whose files are summed).
verdict() {  # ours peer
  local ours_bytes peer_bytes
  ours_bytes=$(du -cb "$1" | tail -n 1 | cut -f1)
  peer_bytes=$(du -cb "$2" | tail -n 1 | cut -f1)
  awk -v os="$bench_ours_seconds" -v ps="$bench_peer_seconds" -v ob="$ours_bytes" -v pb="$peer_bytes" 'BEGIN {
    t = os <= 2 * ps + 0.1; s = ob <= 1.5 * pb
    printf "  %-36s %.3f s, goal <= %.3f s %s\n", "time", os, 2 * ps + 0.1, t ? "ok" : "MISSED"
    printf "  %-36s %d / %d bytes = %.2f, goal <= 1.5 %s\n", "output ours / qpdf", ob, pb, ob / pb, s ? "ok" : "MISSED" }'
}

# The widgets an output holds (every writer here writes them uncompressed).
widgets() { cat "$@" | grep -a -c '/Subtype /Widget' || true; }

for copies in "${copiesList[@]}"; do
  folder=$work/copies$copies
  mkdir -p "$folder"
  sources=()
  for ((i = 0; i < copies; i++)); do
    cp "$form" "$folder/form$i.pdf"  # files of their own, as a user's copies are
    sources+=("$folder/form$i.pdf")
  done
  echo "== $copies copies"
  bench_pair "merge against qpdf" - - \
    -- "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${sources[@]}" \
    -- qpdf --empty --pages "${sources[@]}" -- "$work/qpdf.pdf"
  verdict "$work/merged.pdf" "$work/qpdf.pdf"
  qpdf --check "$work/merged.pdf" > /dev/null && echo "  output passes qpdf --check"
  echo "  widgets: ours $(widgets "$work/merged.pdf"), qpdf $(widgets "$work/qpdf.pdf") of $((copies * formWidgets))"
  for perSheet in 1 2 4; do
    for writing in page close; do
      linearize=()
      [ "$writing" = close ] && linearize=(linearize)
      bench_prepare='[ "$bench_side" = peer ] || rm -f "$folder"/all*.pdf'
      bench_pair "build, $perSheet a sheet, written $writing, against qpdf" - - \
        -- "$bin/bench_buildjob_run" build 1 "$folder" "$perSheet" "${linearize[@]}" \
        -- qpdf --empty --pages "${sources[@]}" -- "$work/qpdf.pdf"
      bench_prepare=
      verdict "$folder/all.pdf" "$work/qpdf.pdf"
      qpdf --check "$folder/all.pdf" > /dev/null && echo "  output passes qpdf --check"
      echo "  widgets: $(widgets "$folder/all.pdf") of $((copies * formWidgets))"
    done
  done
  rm -f "$folder"/all*.pdf
done

echo "== one copy"
mkdir -p "$work/parts-ours" "$work/parts-peer"
bench_prepare='rm -rf "$work/parts-$bench_side"/*'
bench_pair "split against qpdf --split-pages" - - \
  -- "$bin/bench_tools_jobs" split "$form" "$work/parts-ours" \
  -- qpdf --split-pages "$form" "$work/parts-peer/part.pdf"
bench_prepare=
verdict "$work/parts-ours" "$work/parts-peer"
mkdir -p "$work/extracted"
bench_prepare='[ "$bench_side" = peer ] || rm -rf "$work/extracted"/*'
bench_pair "extract pages 1-2 against qpdf" - - \
  -- "$bin/bench_tools_jobs" extract 1-2 "$work/extracted" "$form" \
  -- qpdf --empty --pages "$form" 1-2 -- "$work/qpdf.pdf"
bench_prepare=
verdict "$work/extracted" "$work/qpdf.pdf"
