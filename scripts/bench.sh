#!/usr/bin/env bash
# Installs the benchmarks' peers, builds the benchmark programs and the
# program itself (Release, with the widgets: the stall benchmark drives them
# and the image benchmark runs the whole program) and runs every bench/*.sh
# script. Figures mean something only on an otherwise idle machine.
# Usage: scripts/bench.sh [script name filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --bench
build_dir=${TAMVERO_BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAMVERO_BUILD_TESTS=OFF -DTAMVERO_BUILD_GUI=ON -DTAMVERO_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
shopt -s nullglob
for script in "$root"/bench/*.sh; do
  [ "$(basename "$script")" = lib.sh ] && continue  # sourced by the others
  case "$(basename "$script")" in *${1:-}*) ;; *) continue ;; esac
  echo "### $(basename "$script")"
  bash "$script" "$build_dir/bench"
done
