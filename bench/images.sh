#!/usr/bin/env bash
# Image-to-PDF benchmarks of the engine against peers:
#   1. 100 JPEGs of 12 megapixels, one per page: ours, img2pdf, and `cat` of
#      the same bytes (the floor: the data has to be read and written once).
#   2. A 300-page 300-dpi Group 4 TIFF: ours against tiff2pdf.
#   3. 1000 small mixed images (JPEG, PNG, GIF, BMP, TIFF) into one PDF.
# Prints wall time and peak memory of each run, and checks that the JPEG data
# went into the PDF unchanged. Usage: images.sh [folder of bench programs, or
# build dir] (scripts/bench.sh passes its build's bench folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${BUILD_DIR:-$root/build}}
tool=$build/bench_images
[ -x "$tool" ] || tool=$build/bench/bench_images
[ -x "$tool" ] || { echo "images.sh: $tool not built" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
jpegs=${JPEG_COUNT:-100}

# time_run LABEL COMMAND...: "LABEL  seconds  peak KiB"
time_run() {
  local label=$1; shift
  sync
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null
  read -r seconds kib < "$work/time"
  printf '%-34s %8.2f s %9d KiB\n' "$label" "$seconds" "$kib"
  echo "$seconds" > "$work/last"
}

echo "== $jpegs JPEGs of 4000x3000"
"$tool" make-jpegs "$work/jpg" "$jpegs" 4000 3000
du -sh "$work/jpg" | awk '{print "input: " $1}'
cat "$work"/jpg/*.jpg > /dev/null  # same cache state for every run
time_run "cat (floor)" sh -c "cat '$work'/jpg/*.jpg > '$work/cat.bin'"
floor=$(cat "$work/last")
time_run "tamvero engine" "$tool" build "$work/ours.pdf" "$work"/jpg/*.jpg
ours=$(cat "$work/last")
if command -v img2pdf > /dev/null; then
  time_run "img2pdf" img2pdf -o "$work/img2pdf.pdf" "$work"/jpg/*.jpg
  peer=$(cat "$work/last")
  awk -v a="$peer" -v b="$ours" 'BEGIN { if (b > 0) printf "img2pdf / ours: %.1fx\n", a / b }'
fi
awk -v a="$ours" -v b="$floor" 'BEGIN { if (b > 0) printf "ours / cat: %.2fx\n", a / b }'
# Byte identity: every JPEG file appears whole in the PDF.
python3 - "$work/ours.pdf" "$work"/jpg/*.jpg <<'PY'
import sys
pdf = open(sys.argv[1], 'rb').read()
missing = [f for f in sys.argv[2:] if open(f, 'rb').read() not in pdf]
print("JPEG data byte-identical in the output:", "yes" if not missing else "NO (%d missing)" % len(missing))
PY
rm -rf "$work/jpg" "$work/cat.bin" "$work"/*.pdf

echo "== 300-page G4 TIFF, 300 dpi A4"
"$tool" make-g4 "$work/scan.tif" 300
du -sh "$work/scan.tif" | awk '{print "input: " $1}'
time_run "tamvero engine" "$tool" build "$work/ours.pdf" "$work/scan.tif"
if command -v tiff2pdf > /dev/null; then
  time_run "tiff2pdf" tiff2pdf -o "$work/tiff2pdf.pdf" "$work/scan.tif"
fi
ls -l "$work"/*.pdf | awk '{print $5, $NF}'
rm -f "$work"/*.pdf "$work/scan.tif"

echo "== 1000 small mixed images"
"$tool" make-mixed "$work/mixed" 1000
time_run "tamvero engine" "$tool" build "$work/ours.pdf" "$work"/mixed/*
ls -l "$work/ours.pdf" | awk '{print "output: " $5 " bytes"}'
