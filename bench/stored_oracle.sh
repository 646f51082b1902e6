#!/usr/bin/env bash
# The stored copy's generated oracle over many seeds: the test
# StoredCopyOracle.GeneratedPagesDrawAsTheirFormsInEveryReader (8 generated
# pages a seed, laid one a sheet with a header, a footer and a watermark, two
# a sheet with a photo, four a sheet; stored copy against forms alone, drawn
# by poppler, MuPDF and Ghostscript) run over a range of seeds in parallel
# shards. Prints the seeds and pages run, the processor time, and each
# sheet drawn unlike its twin with what its pages hold; exits 1 where any is.
# Usage: stored_oracle.sh [folder of bench_* programs, unused]
#   STORED_ORACLE_SEEDS  FROM-TO (default 1-1250: 10 000 pages)
#   STORED_ORACLE_SHARD  seeds a shard (default 25)
#   STORED_ORACLE_JOBS   shards at once (default: the processors)
#   STORED_ORACLE_TESTS  the engine's test program (default: built into
#                        build-oracle/ with the tests on)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
range=${STORED_ORACLE_SEEDS:-1-1250}
shard=${STORED_ORACLE_SHARD:-25}
jobs=${STORED_ORACLE_JOBS:-$(nproc)}
tests=${STORED_ORACLE_TESTS:-}
if [ -z "$tests" ]; then
  build=$root/build-oracle
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAMVERO_BUILD_TESTS=ON \
    -DTAMVERO_BUILD_GUI=OFF -DTAMVERO_BUILD_BENCH=OFF > /dev/null
  cmake --build "$build" --target tamvero_pdfengine_tests > /dev/null
  tests=$build/tests/pdfengine/tamvero_pdfengine_tests
fi
from=${range%-*}
to=${range#*-}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
start=$(date +%s)
for ((first = from; first <= to; first += shard)); do
  last=$((first + shard - 1))
  [ "$last" -gt "$to" ] && last=$to
  echo "$first-$last"
done | /usr/bin/time -f "%U %S" -o "$logs/cpu" xargs -P "$jobs" -I{} sh -c \
  'TAMVERO_ORACLE_SEEDS={} "$1" --gtest_filter=*StoredCopyOracle.* > "$2/{}.log" 2>&1 || true' sh "$tests" "$logs"
seconds=$(($(date +%s) - start))
read -r user sys < "$logs/cpu"
seeds=$((to - from + 1))
echo "seeds $range: $seeds seeds, $((seeds * 8)) pages, 3 layouts each; ${seconds} s wall," \
  "$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }') s of processor time on $jobs processes (load $(cut -d' ' -f1-3 /proc/loadavg))"
unlike=$(cat "$logs"/*.log | grep -a -c "drawn as stored unlike its form" || true)
said=$(cat "$logs"/*.log | grep -a -c "Expected equality of these values" || true)
# Each shard and layout prints how many pages it placed as stored; the test
# fails one that placed a tenth or fewer so (the oracle then holds the stored
# copy to account on too few).
stored=$(cat "$logs"/*.log | grep -a -o -E "placed: [0-9]+ as stored, [0-9]+ as forms" \
  | awk '{ s += $2; f += $5 } END { printf "%d of %d", s, s + f }')
few=$(cat "$logs"/*.log | grep -a -c "Expected: (storedCells) >" || true)
echo "sheets drawn unlike their all-forms twin: $unlike; layouts whose lines differ: $said"
echo "pages placed as stored: $stored; shard layouts that placed a tenth or fewer so: $few"
if [ "$unlike" -gt 0 ] || [ "$said" -gt 0 ] || [ "$few" -gt 0 ]; then
  echo "seeds and layouts:"
  cat "$logs"/*.log | grep -a -o -E "seed [0-9]+, [^\n]*" | sort -u
  cat "$logs"/*.log | grep -a -A12 -E "drawn as stored unlike its form|Expected equality" | head -n 400
  exit 1
fi
