#!/usr/bin/env bash
# The window never freezing: the real file browser list and build list on a
# folder of 100 000 files (10 000 of them PDFs whose columns are read), a
# click on each of their column headers, a build asked during a listing,
# their destruction, then a build of 100 images into one PDF, one into a
# PDF per image while settings change every 100 ms (written behind, as the
# program does), and a split of a 10 000-page PDF with their progress
# dialogs. Prints the GUI thread's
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
if [ "${TAMVERO_BENCH_STALL_ONLY_KEYS:-0}" != 1 ]; then
  "$tool" images "$work/images" "$images" 2480 3508
  "$bin/bench_page_import" generate "$work/long" 1 "$pages"
fi
# The first run's first listing is a cold one only when the folder is out of
# the page cache: dropped here when the machine lets us (root), else it stays
# warm; the later runs' first listings are warm.
first="warm (the page cache could not be dropped)"
if [ "${TAMVERO_BENCH_STALL_ONLY_KEYS:-0}" != 1 ] && sync && { echo 3 > /proc/sys/vm/drop_caches; } 2>/dev/null; then
  first="cold (page cache dropped)"
fi
echo "== GUI thread stalls: $files files of which $pdfs PDFs, $images images of 2480x3508, $pages-page split, $(nproc) cores"
echo "platform: $platform; first listing: $first"
# Each run splits into an empty folder. TAMVERO_BENCH_STALL_ONLY_KEYS=1 runs
# only the key probe below.
if [ "${TAMVERO_BENCH_STALL_ONLY_KEYS:-0}" != 1 ]; then
  bench_repeat "GUI stalls and listings" -- sh -c 'rm -rf "$4" && exec "$0" run "$1" "$2" "$3" "$4"' \
    "$tool" "$work/folder" "$work/images" "$work/long/src0.pdf" "$work/parts"
fi

# Keys as a user sends them, to the program itself in a fresh process: the
# folder typed into the address bar, Return, and Alt+F every 130 ms from
# that moment, each timed through the X server until the File menu shows
# (bench_menu_latency); then, once the window has settled, the same for as
# long with nothing else to do: the idle control. The zero timer above runs
# inside the bench's own process, after its widgets were shown and set up;
# this sees what a user's first keys meet.
program=$bin/../bin/TamveroManager
probe=$bin/bench_menu_latency
keys_seconds=${TAMVERO_BENCH_KEYS_SECONDS:-6}
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Waits until the process used under a tenth of a core over half a second
# (at most two minutes).
wait_until_settled() {
  local before after
  for _ in $(seq 240); do
    before=$(cpu_ticks "$1"); sleep 0.5; after=$(cpu_ticks "$1")
    [ $((after - before)) -le 5 ] && return 0
  done
  echo "gui_stall.sh: the program did not settle" >&2
}
if [ -z "$xvfb" ] || [ ! -x "$probe" ] || [ ! -x "$program" ] || ! command -v xdotool >/dev/null; then
  echo "keys during the first listing: not measured (needs Xvfb, xdotool, $probe and $program)"
else
  wm=
  if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & wm=$!; fi
  during=() idle=() loads=()
  for run in $(seq "$bench_repeats"); do
    fresh=$work/keys$run
    mkdir -p "$fresh"/{home,config,data,cache}
    HOME=$fresh/home XDG_CONFIG_HOME=$fresh/config XDG_DATA_HOME=$fresh/data XDG_CACHE_HOME=$fresh/cache \
      "$program" >"$fresh/program.log" 2>&1 &
    app=$!
    window=$(timeout 120 xdotool search --sync --onlyvisible --pid "$app" | head -n1)
    xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
    wait_until_settled "$app"
    # The list has the focus at the start; Tab takes it to the address bar,
    # whose text is selected then and replaced by the typing.
    xdotool key Tab
    xdotool type --delay 20 "$work/folder"
    sleep 0.5
    loads+=("$(bench_load)")
    "$probe" --return "$keys_seconds" > "$fresh/during"
    wait_until_settled "$app"
    "$probe" "$keys_seconds" > "$fresh/idle"
    echo "run $run (load $(bench_load)): during the first listing: $(tail -n1 "$fresh/during"); idle: $(tail -n1 "$fresh/idle")"
    grep '^  answer' "$fresh/during" || true
    during+=("$(awk '/^slowest/ { print $2 }' "$fresh/during")")
    idle+=("$(awk '/^slowest/ { print $2 }' "$fresh/idle")")
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  done
  [ -z "$wm" ] || kill "$wm" 2>/dev/null || true
  echo "slowest answer to Alt+F from Return on, first listing of $files files in a fresh process:" \
    "$(bench_min "${during[@]}")-$(bench_max "${during[@]}") ms over $bench_repeats runs;" \
    "idle control $(bench_min "${idle[@]}")-$(bench_max "${idle[@]}") ms;" \
    "load $(bench_min "${loads[@]}")-$(bench_max "${loads[@]}") on $(nproc) cores"
fi
