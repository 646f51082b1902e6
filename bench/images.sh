#!/usr/bin/env bash
# Image-to-PDF benchmarks of the engine against peers, each figure the
# median of paired runs (ours and the peer in turn, bench/lib.sh), with the
# cores the runs had beside it:
#   1. Photo-like JPEGs of 12 megapixels at quality 92 (3.8 MB each, made by
#      bench_images make-jpegs: bench/photolike.h), one per page: the engine
#      against img2pdf, and the whole program in its all-to-one list mode
#      (process start, hand-off list, build) against img2pdf on all cores
#      and on two (taskset -c 0,1, both sides); `cat` of the same bytes is
#      the floor (the data has to be read and written once).
#   2. A progressive grey JPEG of 8000 x 8000 whose last scan (a refinement
#      of every block) repeats to 560 scans (a file made to spend a decoder's
#      time): the whole program against img2pdf, which copies it as it is;
#      ours reads its scans only within the work budget and writes the
#      picture of those it read, within 2 s.
#   3. A 300-page 300-dpi Group 4 TIFF, all pages: the engine against
#      tiff2pdf, and the whole program with its TIFF options set to all
#      pages.
#   4. JPEG 2000: one file's pass-through check against opj_decompress, and
#      the memory of eight large files checked on every core against one.
#   5. 1000 small mixed images (JPEG, PNG, GIF, BMP, TIFF) into one PDF.
#   6. Where SCAN_WORK_DIRS names folders (of real progressive JPEGs), how
#      often their scans read each block: what the scan budget is set by.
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
jpegs=${JPEG_COUNT:-20}
jpeg_size=${JPEG_SIZE:-4000x3000}
jpeg_quality=${JPEG_QUALITY:-92}
cores=$(nproc)
# Goals: bounds on ours / peer (time, memory). Every JPEG's coded data is
# read (the check that it may go in as it is) on the cores beside the
# writer: the whole program stays at most half img2pdf's time on 8 cores
# and at most 1.2 times it on 2 (taskset -c 0,1).
goal_engine_time=${GOAL_IMG2PDF_TIME:-1.0}
goal_program_time=${GOAL_PROGRAM_TIME:-$([ "$cores" -ge 8 ] && echo 0.5 || echo 1.2)}
goal_two_cores_time=${GOAL_TWO_CORES_TIME:-1.2}
goal_memory=${GOAL_IMG2PDF_MEMORY:--}

have() { command -v "$1" > /dev/null; }

# The whole program as the file manager starts it: a hand-off list of every
# file of FOLDER (LIST is written once), built all into one; no window, the
# settings of XDG_CONFIG_HOME. Each run starts without the last run's output,
# so the name never changes, and with a fresh copy of the list, which the
# program removes once read; both are inside ours' time and cost well under
# 1 ms.
handoff_list() {  # folder list files...
  local folder=$1 list=$2
  shift 2
  {
    printf '<Building Mode>\r\n1\r\n<Current Folder>\r\n%s\r\n' "$folder"
    printf '<Destination PDF File>\r\nlisted\r\n<Current Selected Files>\r\n'
    for f in "$@"; do printf '%s\r\n' "$(basename "$f")"; done
  } > "$list"
}
program_run=(sh -c 'rm -f "$1"; cp "$3" "$3.run"; exec "$2" TamveroExt_ShlInvoke_FileList_AllToOne "$3.run"' sh)
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache

echo "== $jpegs photo-like JPEGs of $jpeg_size at quality $jpeg_quality"
"$tool" make-jpegs "$work/jpg" "$jpegs" "${jpeg_size%x*}" "${jpeg_size#*x}" "$jpeg_quality"
du -sh "$work/jpg" | awk '{print "input: " $1}'
cat "$work"/jpg/*.jpg > /dev/null  # same cache state for every run
bench_single "cat (floor)" -- sh -c "cat '$work'/jpg/*.jpg > '$work/cat.bin'"
if have img2pdf; then
  bench_pair "engine against img2pdf, $cores cores" "$goal_engine_time" "$goal_memory" \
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

if [ -x "$program" ] && have img2pdf; then
  list=$work/handoff.list
  handoff_list "$work/jpg" "$list" "$work"/jpg/*.jpg
  bench_pair "whole program, list mode, against img2pdf (process start included), $cores cores" \
    "$goal_program_time" "$goal_memory" \
    -- "${program_run[@]}" "$work/jpg/listed.pdf" "$program" "$list" \
    -- img2pdf -o "$work/img2pdf.pdf" "$work"/jpg/*.jpg
  pages=$(qpdf --show-npages "$work/jpg/listed.pdf" 2>/dev/null || echo 0)
  echo "list-mode output: $pages pages (expected $jpegs)"
  [ "$pages" -eq "$jpegs" ] || { echo "images.sh: the list mode built $pages pages, not $jpegs" >&2; exit 1; }
  if have taskset && [ "$cores" -ge 2 ]; then
    bench_pair "the same, 2 cores (taskset -c 0,1, both sides)" "$goal_two_cores_time" "$goal_memory" \
      -- taskset -c 0,1 "${program_run[@]}" "$work/jpg/listed.pdf" "$program" "$list" \
      -- taskset -c 0,1 img2pdf -o "$work/img2pdf.pdf" "$work"/jpg/*.jpg
  fi
else
  echo "whole program: $program or img2pdf missing, list-mode figures skipped"
fi
rm -rf "$work/jpg" "$work"/*.pdf

scans=${REPEATED_SCANS:-560}
scans_size=${REPEATED_SCANS_SIZE:-8000}
echo "== a progressive grey JPEG of ${scans_size}x$scans_size whose last scan repeats to $scans scans"
mkdir -p "$work/scans"
# libjpeg's progression of a grey picture has 6 scans.
"$tool" make-repeated-scans "$work/scans/repeated.jpg" "$scans_size" "$scans_size" $((scans - 6)) grey
du -sh "$work/scans/repeated.jpg" | awk '{print "input: " $1}'
if [ -x "$program" ] && have img2pdf; then
  list=$work/scans.list
  handoff_list "$work/scans" "$list" repeated.jpg
  bench_pair "whole program, list mode, against img2pdf (process start included), $cores cores" \
    "${GOAL_REPEATED_SCANS_TIME:--}" "-" \
    -- "${program_run[@]}" "$work/scans/listed.pdf" "$program" "$list" \
    -- img2pdf -o "$work/img2pdf.pdf" "$work/scans/repeated.jpg"
  printf '  %-36s %9.3f s   goal <= %-6s %s\n' "ours, whole program" "$bench_ours_seconds" 2 \
    "$(bench_verdict "$bench_ours_seconds" 2)"
else
  echo "whole program: $program or img2pdf missing, figure skipped"
fi
rm -rf "$work/scans" "$work"/*.pdf

tiff_pages=${TIFF_PAGES:-300}
echo "== $tiff_pages-page G4 TIFF, 300 dpi A4, all pages"
mkdir -p "$work/tiff"
"$tool" make-g4 "$work/tiff/scan.tif" "$tiff_pages"
du -sh "$work/tiff/scan.tif" | awk '{print "input: " $1}'
if have tiff2pdf; then
  bench_pair "engine against tiff2pdf, $cores cores" "${GOAL_TIFF2PDF_TIME:-1.0}" "${GOAL_TIFF2PDF_MEMORY:-1.5}" \
    -- "$tool" build "$work/ours.pdf" "$work/tiff/scan.tif" \
    -- tiff2pdf -o "$work/tiff2pdf.pdf" "$work/tiff/scan.tif"
  ls -l "$work"/*.pdf | awk '{print $5, $NF}'
  if [ -x "$program" ]; then
    # The program's TIFF options: every page of a multipage TIFF.
    profile="$work/config-tiff/Norvalde Software/Tamvero PDF Manager (Professional Edition)"
    mkdir -p "$profile"
    printf '; Tamvero PDF Manager (Professional Edition) settings profile, format 1\n\n[Settings\\MultipageTiffImageOptions]\n"MultipageTiffImageOptions_TIFFConvertRangeOptions"=dword:00000001\n"MultipageTiffImageOptions_TIFFImageConvert_PageRange_ComboIndex"=dword:00000000\n' \
      > "$profile/profile.reg"
    list=$work/tiff.list
    handoff_list "$work/tiff" "$list" scan.tif
    XDG_CONFIG_HOME=$work/config-tiff bench_pair "whole program, list mode, against tiff2pdf, $cores cores" \
      "${GOAL_TIFF2PDF_TIME:-1.0}" "${GOAL_TIFF2PDF_MEMORY:-1.5}" \
      -- "${program_run[@]}" "$work/tiff/listed.pdf" "$program" "$list" \
      -- tiff2pdf -o "$work/tiff2pdf.pdf" "$work/tiff/scan.tif"
    pages=$(qpdf --show-npages "$work/tiff/listed.pdf" 2>/dev/null || echo 0)
    echo "list-mode output: $pages pages (expected $tiff_pages)"
  fi
else
  bench_single "engine (tiff2pdf not installed)" -- "$tool" build "$work/ours.pdf" "$work/tiff/scan.tif"
fi
rm -rf "$work"/*.pdf "$work/tiff"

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

if [ -n "${SCAN_WORK_DIRS:-}" ]; then
  echo "== how often the scans of real progressive JPEGs read each block (the scan budget is 12)"
  # shellcheck disable=SC2086
  find $SCAN_WORK_DIRS -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) -print0 | xargs -0 "$tool" scan-work \
    | grep readings | sort -n > "$work/scan-work.txt" || true
  tail -n 5 "$work/scan-work.txt"
  awk 'END { printf "multi-scan files %d, most readings of each block %s\n", NR, $1 }' "$work/scan-work.txt"
fi
