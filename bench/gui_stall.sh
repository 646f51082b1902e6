#!/usr/bin/env bash
# The window never freezing: the real file browser list and build list
# offscreen on a folder of 100 000 files (10 000 of them PDFs whose columns
# are read), then a build of 100 images and a split of a 10 000-page PDF with
# their progress dialogs. Prints the GUI thread's longest stall per phase
# (goal: none over 50 ms) and the listing times (warm: goal under 1 s).
# Runs three times (bench_repeat in bench/lib.sh): each figure is printed
# as the median of the runs with its floor (the best run) and the load.
# Usage: gui_stall.sh <folder of bench_* programs>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
tool=$bin/bench_gui_stall
[ -x "$tool" ] || { echo "gui_stall.sh: $tool not built (it needs a build with the GUI)" >&2; exit 1; }
files=${TAMVERO_BENCH_STALL_FILES:-100000}
pdfs=${TAMVERO_BENCH_STALL_PDFS:-10000}
images=${TAMVERO_BENCH_STALL_IMAGES:-100}
pages=${TAMVERO_BENCH_STALL_PAGES:-10000}
work=$bench_tmp/work
mkdir -p "$work"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
"$bin/bench_browser_listing" generate "$work/folder" "$files" "$pdfs"
"$tool" images "$work/images" "$images" 2480 3508
"$bin/bench_page_import" generate "$work/long" 1 "$pages"
# The first run's first listing is a cold one only when the folder is out of
# the page cache: dropped here when the machine lets us (root), else it stays
# warm; the later runs' first listings are warm.
first="warm (the page cache could not be dropped)"
if sync && { echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then first="cold (page cache dropped)"; fi
echo "== GUI thread stalls: $files files of which $pdfs PDFs, $images images of 2480x3508, $pages-page split, $(nproc) cores"
echo "first listing: $first"
# Each run splits into an empty folder.
bench_repeat "GUI stalls and listings" -- sh -c 'rm -rf "$4" && exec "$0" run "$1" "$2" "$3" "$4"' \
  "$tool" "$work/folder" "$work/images" "$work/long/src0.pdf" "$work/parts"
