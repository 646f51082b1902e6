#!/usr/bin/env bash
# Builds the benchmark programs (Release) and runs every bench/*.sh script.
# Usage: scripts/bench.sh [script name filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMVERO_BENCH_BUILD_DIR:-$root/build-bench}
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DTAMVERO_BUILD_TESTS=OFF -DTAMVERO_BUILD_GUI=OFF -DTAMVERO_BUILD_BENCH=ON >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)"
shopt -s nullglob
for script in "$root"/bench/*.sh; do
  case "$(basename "$script")" in *${1:-}*) ;; *) continue ;; esac
  echo "### $(basename "$script")"
  bash "$script" "$build_dir/bench"
done
