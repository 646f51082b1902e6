#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTAMVERO_BUILD_TESTS=OFF
exec "${TAMVERO_BUILD_DIR:-$root/build}/bin/TamveroManager" "$@"
