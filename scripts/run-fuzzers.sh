#!/usr/bin/env bash
# Runs every fuzzer in a folder for a while, seeded from the test corpus
# (scripts/corpus-dir.sh) where one fits, as many at a time as there are
# processors. Each fuzzer's last line is printed; the first one that fails
# prints its log's end and fails the run.
# Usage: run-fuzzers.sh <folder of fuzz_* programs> [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
seconds=${2:-20}
corpus=$("$root/scripts/corpus-dir.sh")
export corpus seconds

# One fuzzer in a scratch folder of its own; its output goes to a log that
# is shown only when it fails.
run_one() {
  local fuzzer=$1 name work seeds=() rss=2048 asan=${ASAN_OPTIONS:-}
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  case "$name" in
    *pdf*|*pagecopy*) seeds+=("$corpus/pdf") ;;
    *png*|*image*) seeds+=("$corpus/png") ;;
  esac
  # A page of any PDF is copied within the memory of a modest job. The
  # sanitizer's quarantine of freed memory (256 MB by default) is kept small,
  # so that the limit measures the program's own memory.
  if [ "$name" = fuzz_pagecopy ]; then
    rss=512
    asan="${asan:+$asan:}quarantine_size_mb=64"
  fi
  if ! ASAN_OPTIONS="$asan" "$fuzzer" -max_total_time="$seconds" -rss_limit_mb="$rss" -timeout=10 "$work" "${seeds[@]}" \
    > "$work.log" 2>&1; then
    echo "-- $name FAILED"
    tail -n 60 "$work.log"
    rm -rf "$work" "$work.log"
    return 1
  fi
  echo "-- $name (${seconds}s): $(tail -n 1 "$work.log")"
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
