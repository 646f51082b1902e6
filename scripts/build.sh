#!/usr/bin/env bash
# Configures and builds the project into build/ (or $TAMVERO_BUILD_DIR).
# Extra arguments go to CMake's configure step. The build runs
# $CMAKE_BUILD_PARALLEL_LEVEL jobs at a time, every processor when unset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMVERO_BUILD_DIR:-$root/build}
build_type=${TAMVERO_BUILD_TYPE:-RelWithDebInfo}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "$@"
# TAMVERO_BUILD_TARGET limits the build to one target (CI's fuzz build).
cmake --build "$build_dir" --parallel "$jobs" ${TAMVERO_BUILD_TARGET:+--target "$TAMVERO_BUILD_TARGET"}
