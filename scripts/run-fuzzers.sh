#!/usr/bin/env bash
# Runs every fuzzer in a folder for a while, seeded from the test corpus
# (scripts/corpus-dir.sh) where one fits.
# Usage: run-fuzzers.sh <folder of fuzz_* programs> [seconds]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
seconds=${2:-20}
corpus=$("$root/scripts/corpus-dir.sh")
shopt -s nullglob
for fuzzer in "$dir"/fuzz_*; do
  [ -f "$fuzzer" ] && [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  work=$(mktemp -d)
  seeds=()
  case "$name" in
    *pdf*) seeds+=("$corpus/pdf") ;;
    *png*|*image*) seeds+=("$corpus/png") ;;
  esac
  echo "-- $name for ${seconds}s"
  "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 "$work" "${seeds[@]}" \
    > "$work.log" 2>&1 || { tail -n 60 "$work.log"; exit 1; }
  tail -n 1 "$work.log"
  rm -rf "$work" "$work.log"
done
