#!/usr/bin/env bash
# Peak memory of merging N PDFs of P pages through the merge tool job, side
# by side with pdfunite, for several N; then the growth per merged page
# between the smallest and the largest N (goal: a few bytes a page, and at
# or below pdfunite at every size), and 200 small real-world PDFs of the
# shared corpus: there each tool's own share of its peak (the peak minus
# that of merging the first file alone, which is mostly the process's
# start-up), goal at or below pdfunite's share. Peak RSS does not depend on
# the load of the machine, so these figures hold on a busy machine as well.
# Usage: merge_memory.sh <folder of bench_* programs>
#   TAMVERO_BENCH_MERGE_COUNTS  file counts (default "10 100 300")
#   TAMVERO_BENCH_MERGE_PAGES   pages per file (default 500)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
bin=$1
counts=${TAMVERO_BENCH_MERGE_COUNTS:-10 100 300}
pages=${TAMVERO_BENCH_MERGE_PAGES:-500}
work=$bench_tmp
max=0
for n in $counts; do ((n > max)) && max=$n; done
# One source written once, linked under every name (the files are equal).
"$bin/bench_page_import" generate "$work/one" 1 "$pages"
mkdir -p "$work/src"
for ((i = 0; i < max; i++)); do ln "$work/one/src0.pdf" "$work/src/src$i.pdf"; done

measure() {  # label, command... -> "seconds KiB"
  /usr/bin/time -f "%e %M" -o "$work/time" "${@:2}" >/dev/null 2>&1
  tail -n 1 "$work/time"  # (a failing command adds a status line before it)
}

printf '%-7s %-8s %12s %10s %12s %10s %8s\n' files pages tool-KiB tool-s pdfunite-KiB unite-s memory
for n in $counts; do
  sources=()
  for ((i = 0; i < n; i++)); do sources+=("$work/src/src$i.pdf"); done
  read -r ts tk < <(measure tool "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${sources[@]}")
  us=0 uk=0
  if command -v pdfunite >/dev/null; then
    read -r us uk < <(measure pdfunite pdfunite "${sources[@]}" "$work/merged-unite.pdf")
  fi
  awk -v n="$n" -v p="$pages" -v tk="$tk" -v ts="$ts" -v uk="$uk" -v us="$us" 'BEGIN {
    printf "%-7d %-8d %12d %10.2f %12d %10.2f %7.2fx\n", n, n * p, tk, ts, uk, us, (uk > 0 ? tk / uk : 0) }' \
    | tee -a "$work/results"
  rm -f "$work/merged.pdf" "$work/merged-unite.pdf"
done
awk 'NR == 1 { p0 = $2; k0 = $3 } { p1 = $2; k1 = $3 } END {
  if (p1 > p0) printf "tool growth per merged page: %.0f bytes\n", (k1 - k0) * 1024 / (p1 - p0) }' "$work/results"

# Small real-world files: up to 200 PDFs of the test corpus that pdfunite
# merges on its own. With little to hold per file, most of each peak is the
# process's start-up (the shared libraries it maps and touches): the share
# of the job itself is the peak less that of merging the first file alone.
# Each peak is the median of $runs runs (it moves by some 100 KiB).
runs=${TAMVERO_BENCH_MEMORY_RUNS:-5}
corpus=$("$root/scripts/corpus-dir.sh")/pdf
peak() {  # command... -> median peak RSS in KiB of $runs runs
  local values=() i
  for ((i = 0; i < runs; i++)); do
    read -r _ kib < <(measure peak "$@")
    values+=("$kib")
  done
  bench_median "${values[@]}"
}
if command -v pdfunite >/dev/null; then
  real=()
  for f in "$corpus"/*.pdf; do
    ((${#real[@]} < 200)) || break
    pdfunite "$f" "$work/probe.pdf" >/dev/null 2>&1 && real+=("$f")
  done
  tk=$(peak "$bin/bench_tools_jobs" merge "$work/merged.pdf" "${real[@]}")
  t1=$(peak "$bin/bench_tools_jobs" merge "$work/one.pdf" "${real[0]}")
  uk=$(peak pdfunite "${real[@]}" "$work/merged-unite.pdf")
  u1=$(peak pdfunite "${real[0]}" "$work/one-unite.pdf")
  echo "== ${#real[@]} small real-world PDFs (peak RSS, median of $runs runs)"
  awk -v n="${#real[@]}" -v tk="$tk" -v t1="$t1" -v uk="$uk" -v u1="$u1" 'BEGIN {
    printf "  %-10s %10s %14s %12s\n", "", "all files", "first file", "job share"
    printf "  %-10s %6d KiB %10d KiB %8d KiB\n", "tool", tk, t1, tk - t1
    printf "  %-10s %6d KiB %10d KiB %8d KiB\n", "pdfunite", uk, u1, uk - u1
    printf "  %-36s %9.2f\n", "peak tool / pdfunite", (uk > 0 ? tk / uk : 0) }'
  bench_ratio_row "job share tool / pdfunite" "$(awk -v a="$((tk - t1))" -v b="$((uk - u1))" 'BEGIN { printf "%.3f", (b > 0) ? a / b : 0 }')" 1.0
fi
