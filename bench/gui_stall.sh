#!/usr/bin/env bash
# The window never freezing: the real file browser list and build list on a
# folder of 100 000 files (10 000 of them PDFs whose columns are read), a
# click on each of their column headers, a build asked during a listing,
# their destruction, then a build of 100 images and a split of a
# 10 000-page PDF with their progress dialogs. Prints the GUI thread's
# longest stall per phase beside the idle event loop's own (goal: none over
# 50 ms above it) and the listing times (warm: goal under 1 s).
# Runs three times (bench_repeat in bench/lib.sh): each line is printed
# from the run at the median, with its floor (the best run) and the load.
#
# The widgets run on an X server as users have them (their icon theme and
# fonts): a private Xvfb when it is installed, else offscreen.
# TAMVERO_BENCH_STALL_PLATFORM=offscreen chooses offscreen.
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
xvfb=
cleanup() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$bench_tmp"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
platform=offscreen
if [ "${TAMVERO_BENCH_STALL_PLATFORM:-xcb}" = xcb ] && command -v Xvfb >/dev/null; then
  # Xvfb picks a free display and writes its number once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "gui_stall.sh: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=:$(head -n1 "$work/display")
  platform="xcb (Xvfb $DISPLAY)"
  export QT_QPA_PLATFORM=xcb
else
  export QT_QPA_PLATFORM=offscreen
fi
"$bin/bench_browser_listing" generate "$work/folder" "$files" "$pdfs"
"$tool" images "$work/images" "$images" 2480 3508
"$bin/bench_page_import" generate "$work/long" 1 "$pages"
# The first run's first listing is a cold one only when the folder is out of
# the page cache: dropped here when the machine lets us (root), else it stays
# warm; the later runs' first listings are warm.
first="warm (the page cache could not be dropped)"
if sync && { echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then first="cold (page cache dropped)"; fi
echo "== GUI thread stalls: $files files of which $pdfs PDFs, $images images of 2480x3508, $pages-page split, $(nproc) cores"
echo "platform: $platform; first listing: $first"
# Each run splits into an empty folder.
bench_repeat "GUI stalls and listings" -- sh -c 'rm -rf "$4" && exec "$0" run "$1" "$2" "$3" "$4"' \
  "$tool" "$work/folder" "$work/images" "$work/long/src0.pdf" "$work/parts"
