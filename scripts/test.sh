#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds into build/ (or
# $TAMVERO_BUILD_DIR), and runs every test, $CTEST_PARALLEL_LEVEL at a time
# (every processor when unset; the build follows $CMAKE_BUILD_PARALLEL_LEVEL,
# scripts/build.sh). TAMVERO_WERROR=ON makes warnings errors (CI does this).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAMVERO_BUILD_DIR=${TAMVERO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTAMVERO_BUILD_TESTS=ON -DTAMVERO_WERROR="${TAMVERO_WERROR:-OFF}" "$@"
cd "$TAMVERO_BUILD_DIR"
ctest --output-on-failure --parallel "${CTEST_PARALLEL_LEVEL:-$(nproc)}" --timeout 600
