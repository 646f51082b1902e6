#!/usr/bin/env bash
# Runs every fuzzer in a folder for a while, seeded from the test corpus
# (scripts/corpus-dir.sh) where one fits, as many at a time as there are
# processors. Each fuzzer's last line is printed; the first one that fails
# prints its log's end and fails the run.
# Usage: run-fuzzers.sh <folder of fuzz_* programs> [seconds]
#
# Each image fuzzer (fuzz_image_<type>) starts from small files of its own
# format, which the fuzz build writes into seeds/<type> beside the fuzzers
# (fuzz/seeds/imageseeds.cpp); the PNG one from the corpus's PNG files too.
# A few dozen files of a few hundred bytes pass in a second or two, and the
# time left changes them. They write a document through libqpdf as the PDF
# fuzzers do, and the entropic schedule is left off for them as for those
# (below): with it they ran about a tenth as often.
#
# The PDF fuzzers are seeded with the smallest files of the corpus
# ($TAMVERO_FUZZ_PDF_SEEDS of them, 48 unless set; "all" for every file):
# under the sanitizers the whole corpus takes longer to replay than a short
# run lasts, which then never gets to change an input. The small files pass
# in a few seconds and hold the syntax the mutations start from (damaged
# tables, streams, page trees, forms); the time left explores. Their
# inputs reach so much code (libqpdf's whole parser and writer) that
# libFuzzer's entropic schedule spends most of each run on its own tables of
# features (more than half of a profile): it is left off for them, which
# runs them about seven times as often.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
seconds=${2:-20}
corpus=$("$root/scripts/corpus-dir.sh")
pdf_seeds=$(mktemp -d)
trap 'rm -rf "$pdf_seeds"' EXIT
if [ "${TAMVERO_FUZZ_PDF_SEEDS:-48}" = all ]; then
  ln -s "$corpus"/pdf/* "$pdf_seeds"/
else
  mapfile -t names < <(cd "$corpus/pdf" && ls -S -r)  # smallest first
  for name in "${names[@]:0:${TAMVERO_FUZZ_PDF_SEEDS:-48}}"; do
    ln -s "$corpus/pdf/$name" "$pdf_seeds/$name"
  done
fi
export corpus seconds pdf_seeds dir

# One fuzzer in a scratch folder of its own; its output goes to a log that
# is shown only when it fails.
run_one() {
  local fuzzer=$1 name work seeds=() options=() rss=2048 asan=${ASAN_OPTIONS:-}
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  case "$name" in
    *pdf*|*pagecopy*) seeds+=("$pdf_seeds"); options+=(-entropic=0) ;;
    fuzz_image_*)
      local type=${name#fuzz_image_}
      if [ -z "$(ls -A "$dir/seeds/$type" 2>/dev/null)" ]; then
        echo "-- $name FAILED: no seeds in $dir/seeds/$type (the fuzz build writes them)"
        rm -rf "$work"
        return 1
      fi
      seeds+=("$dir/seeds/$type")
      options+=(-entropic=0)
      if [ "$type" = png ]; then
        seeds+=("$corpus/png")
      fi
      # openjpeg 2.5's lenient reader allocates a tile-part's declared
      # length (up to 4 GiB) before it reads what the file holds of it: a
      # reservation of address space whose pages only the data fills, so the
      # memory the run may take is still held by -rss_limit_mb.
      if [ "$type" = jpeg2000 ]; then
        options+=(-malloc_limit_mb=4300)
      fi ;;
  esac
  # A page of any PDF is copied within the memory of a modest job. The
  # sanitizer's quarantine of freed memory (256 MB by default) is kept small,
  # so that the limit measures the program's own memory.
  if [ "$name" = fuzz_pagecopy ]; then
    rss=512
    asan="${asan:+$asan:}quarantine_size_mb=64"
  fi
  if ! ASAN_OPTIONS="$asan" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb="$rss" -timeout=10 "${options[@]}" \
    "$work" "${seeds[@]}" \
    > "$work.log" 2>&1; then
    echo "-- $name FAILED"
    tail -n 60 "$work.log"
    rm -rf "$work" "$work.log"
    return 1
  fi
  # The inputs the run found beyond its seeds land in its scratch folder.
  echo "-- $name (${seconds}s): $(tail -n 1 "$work.log"); $(find "$work" -type f | wc -l) new inputs"
  rm -rf "$work" "$work.log"
}
export -f run_one

shopt -s nullglob
fuzzers=()
for fuzzer in "$dir"/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] && fuzzers+=("$fuzzer")
done
[ ${#fuzzers[@]} -gt 0 ] || { echo "run-fuzzers: no fuzz_* programs in $dir" >&2; exit 1; }
printf '%s\0' "${fuzzers[@]}" | xargs -0 -n 1 -P "$(nproc)" bash -c 'run_one "$1"' _
