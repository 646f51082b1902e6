#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and runs every test.
# TAMVERO_WERROR=ON makes warnings errors (CI does this).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${TAMVERO_BUILD_DIR:-$root/build}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTAMVERO_BUILD_TESTS=ON -DTAMVERO_WERROR="${TAMVERO_WERROR:-OFF}" "$@"
cd "$build_dir"
ctest --output-on-failure --parallel "$(nproc)" --timeout 600
