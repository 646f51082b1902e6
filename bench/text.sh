#!/usr/bin/env bash
# Decorated documents: 1000 pages, each with a header, a footer and a turned
# watermark with links, in an embedded subset font and in the unembedded
# standard font, against the same pages without text. Prints the median wall
# time and peak memory of repeated runs (bench/lib.sh), and checks the result
# with qpdf and pdftotext.
# Usage: text.sh <folder of bench_* programs>
set -euo pipefail
bin=${1:?usage: text.sh <folder of bench_* programs>}
tool=$bin/bench_text
[ -x "$tool" ] || { echo "text.sh: $tool not built" >&2; exit 1; }
pages=${TAMVERO_BENCH_TEXT_PAGES:-1000}
# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
work=$bench_tmp

for mode in plain standard embedded; do
  bench_single "$pages pages, $mode" -- "$tool" "$work/$mode.pdf" "$pages" "$mode"
  echo "    last run: $(bench_output)"
done
if command -v qpdf > /dev/null; then
  qpdf --check "$work/embedded.pdf" > /dev/null && echo "qpdf --check: embedded document passes"
fi
if command -v pdftotext > /dev/null; then
  if pdftotext -f "$pages" -l "$pages" "$work/embedded.pdf" - | grep -q "Page $pages of"; then
    echo "pdftotext: the last page's header reads back"
  else
    echo "pdftotext: header NOT found"
  fi
fi
if command -v pdffonts > /dev/null; then
  pdffonts "$work/embedded.pdf" | tail -n +3
fi
