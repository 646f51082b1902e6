#!/usr/bin/env bash
# Image-to-PDF benchmarks of the engine against peers, each figure the
# median of paired runs (ours and the peer in turn, bench/lib.sh):
#   1. 100 JPEGs of 12 megapixels, one per page: the engine against img2pdf,
#      and the whole program in its all-to-one list mode (process start,
#      hand-off list, build) against img2pdf; `cat` of the same bytes is the
#      floor (the data has to be read and written once).
#   2. A progressive JPEG of 3 megapixels whose last scan repeats 1042
#      times (a file made to spend a decoder's time): the whole program
#      against img2pdf, which copies it as it is; ours reads its scans only
#      within the work budget and writes the picture of those it read.
#   3. A 300-page 300-dpi Group 4 TIFF: ours against tiff2pdf.
#   4. JPEG 2000: one file's pass-through check against opj_decompress, and
#      the memory of eight large files checked on every core against one.
#   5. 1000 small mixed images (JPEG, PNG, GIF, BMP, TIFF) into one PDF.
# Checks that the JPEG data went into the PDF unchanged. Usage: images.sh
# [folder of bench programs, or build dir] (scripts/bench.sh passes its
# build's bench folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=${1:-${BUILD_DIR:-$root/build}}
tool=$build/bench_images
[ -x "$tool" ] || tool=$build/bench/bench_images
[ -x "$tool" ] || { echo "images.sh: $tool not built" >&2; exit 1; }
program=$(dirname "$tool")/../bin/TamveroManager
work=$bench_tmp/work
mkdir -p "$work"
jpegs=${JPEG_COUNT:-100}
jpeg_size=${JPEG_SIZE:-4000x3000}
# Goals: bounds on ours / peer (time, memory). Every JPEG's scans are read
# (the check that it may go in as it is) on the cores beside the writer: the
# whole program stays at most half img2pdf's time on 8 cores and below it on
# 2 (taskset -c 0-1; nproc counts the cores the process may use).
goal_engine_time=${GOAL_IMG2PDF_TIME:-1.0}
goal_program_time=${GOAL_PROGRAM_TIME:-$([ "$(nproc)" -ge 8 ] && echo 0.5 || echo 1.0)}
goal_memory=${GOAL_IMG2PDF_MEMORY:--}

have() { command -v "$1" > /dev/null; }

echo "== $jpegs JPEGs of $jpeg_size"
"$tool" make-jpegs "$work/jpg" "$jpegs" "${jpeg_size%x*}" "${jpeg_size#*x}"
du -sh "$work/jpg" | awk '{print "input: " $1}'
cat "$work"/jpg/*.jpg > /dev/null  # same cache state for every run
bench_single "cat (floor)" -- sh -c "cat '$work'/jpg/*.jpg > '$work/cat.bin'"
if have img2pdf; then
  bench_pair "engine against img2pdf" "$goal_engine_time" "$goal_memory" \
    -- "$tool" build "$work/ours.pdf" "$work"/jpg/*.jpg \
    -- img2pdf -o "$work/img2pdf.pdf" "$work"/jpg/*.jpg
else
  bench_single "engine (img2pdf not installed)" -- "$tool" build "$work/ours.pdf" "$work"/jpg/*.jpg
fi
# Byte identity: every JPEG file appears whole in the PDF.
python3 - "$work/ours.pdf" "$work"/jpg/*.jpg <<'PY'
import sys
pdf = open(sys.argv[1], 'rb').read()
missing = [f for f in sys.argv[2:] if open(f, 'rb').read() not in pdf]
print("JPEG data byte-identical in the output:", "yes" if not missing else "NO (%d missing)" % len(missing))
PY
rm -f "$work"/*.pdf "$work/cat.bin"

# The whole program as the file manager starts it: a hand-off list of every
# JPEG, built all into one; a fresh profile, no window.
if [ -x "$program" ] && have img2pdf; then
  list=$work/handoff.list
  {
    printf '<Building Mode>\r\n1\r\n<Current Folder>\r\n%s\r\n' "$work/jpg"
    printf '<Destination PDF File>\r\nlisted\r\n<Current Selected Files>\r\n'
    for f in "$work"/jpg/*.jpg; do printf '%s\r\n' "$(basename "$f")"; done
  } > "$list"
  export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  # Each run starts without the last run's output, so the name never
  # changes, and with a fresh copy of the hand-off list, which the program
  # removes once read; both are inside ours' time and cost well under 1 ms.
  bench_pair "whole program, list mode, against img2pdf (process start included)" "$goal_program_time" "$goal_memory" \
    -- sh -c 'rm -f "$1"; cp "$3" "$3.run"; exec "$2" TamveroExt_ShlInvoke_FileList_AllToOne "$3.run"' sh \
         "$work/jpg/listed.pdf" "$program" "$list" \
    -- img2pdf -o "$work/img2pdf.pdf" "$work"/jpg/*.jpg
  pages=$(qpdf --show-npages "$work/jpg/listed.pdf" 2>/dev/null || echo 0)
  echo "list-mode output: $pages pages (expected $jpegs)"
  [ "$pages" -eq "$jpegs" ] || { echo "images.sh: the list mode built $pages pages, not $jpegs" >&2; exit 1; }
else
  echo "whole program: $program or img2pdf missing, list-mode figure skipped"
fi
rm -rf "$work/jpg" "$work"/*.pdf

repeats=${REPEATED_SCANS:-1042}
echo "== a progressive JPEG of 2000x1500 whose last scan repeats $repeats times"
mkdir -p "$work/scans"
"$tool" make-repeated-scans "$work/scans/repeated.jpg" 2000 1500 "$repeats"
du -sh "$work/scans/repeated.jpg" | awk '{print "input: " $1}'
if [ -x "$program" ] && have img2pdf; then
  list=$work/scans.list
  printf '<Building Mode>\r\n1\r\n<Current Folder>\r\n%s\r\n<Destination PDF File>\r\nlisted\r\n<Current Selected Files>\r\nrepeated.jpg\r\n' \
    "$work/scans" > "$list"
  export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  bench_pair "whole program, list mode, against img2pdf (process start included)" "${GOAL_REPEATED_SCANS_TIME:--}" "-" \
    -- sh -c 'rm -f "$1"; cp "$3" "$3.run"; exec "$2" TamveroExt_ShlInvoke_FileList_AllToOne "$3.run"' sh \
         "$work/scans/listed.pdf" "$program" "$list" \
    -- img2pdf -o "$work/img2pdf.pdf" "$work/scans/repeated.jpg"
else
  echo "whole program: $program or img2pdf missing, figure skipped"
fi
rm -rf "$work/scans" "$work"/*.pdf

tiff_pages=${TIFF_PAGES:-300}
echo "== $tiff_pages-page G4 TIFF, 300 dpi A4"
"$tool" make-g4 "$work/scan.tif" "$tiff_pages"
du -sh "$work/scan.tif" | awk '{print "input: " $1}'
if have tiff2pdf; then
  bench_pair "engine against tiff2pdf" "${GOAL_TIFF2PDF_TIME:-1.0}" "-" \
    -- "$tool" build "$work/ours.pdf" "$work/scan.tif" \
    -- tiff2pdf -o "$work/tiff2pdf.pdf" "$work/scan.tif"
  ls -l "$work"/*.pdf | awk '{print $5, $NF}'
else
  bench_single "engine (tiff2pdf not installed)" -- "$tool" build "$work/ours.pdf" "$work/scan.tif"
fi
rm -f "$work"/*.pdf "$work/scan.tif"

# JPEG 2000: a file's pass-through check (one strict decode by openjpeg)
# against opj_decompress decoding the same file; then eight large files
# through the engine with a check worker on every core but the writer's
# against one check worker: the checks share one decode budget, so their
# peak stays within 1.5 times one worker's.
if have opj_compress && have opj_decompress; then
  jp2_size=${JP2_SIZE:-3000x3000}
  jp2_count=${JP2_COUNT:-8}
  echo "== JPEG 2000, $jp2_count files of $jp2_size, on $(nproc) cores"
  mkdir -p "$work/jp2"
  for ((i = 0; i < jp2_count; i++)); do
    "$tool" make-ppm "$work/jp2/$i.ppm" "${jp2_size%x*}" "${jp2_size#*x}" "$i"
    opj_compress -i "$work/jp2/$i.ppm" -o "$work/jp2/$i.jp2" -r 20 > /dev/null
    rm -f "$work/jp2/$i.ppm"
  done
  du -sh "$work/jp2" | awk '{print "input: " $1}'
  bench_pair "pass-through check of one file against opj_decompress (1 core each)" "${GOAL_OPJ_TIME:-1.5}" "-" \
    -- "$tool" check "$work/jp2/0.jp2" \
    -- opj_decompress -i "$work/jp2/0.jp2" -o "$work/opj.raw"
  bench_pair "engine, $jp2_count files, $(( $(nproc) - 1 )) check workers against one" "-" "${GOAL_JP2_MEMORY:-1.5}" \
    -- "$tool" build "$work/ours.pdf" "$work"/jp2/*.jp2 \
    -- env TAMVERO_BENCH_CHECKERS=1 "$tool" build "$work/one.pdf" "$work"/jp2/*.jp2
  rm -rf "$work/jp2" "$work"/*.pdf "$work/opj.raw"
else
  echo "== JPEG 2000: opj_compress or opj_decompress missing (libopenjp2-tools), skipped"
fi

mixed=${MIXED_COUNT:-1000}
echo "== $mixed small mixed images"
"$tool" make-mixed "$work/mixed" "$mixed"
bench_single "engine" -- "$tool" build "$work/ours.pdf" "$work"/mixed/*
ls -l "$work/ours.pdf" | awk '{print "output: " $5 " bytes"}'
