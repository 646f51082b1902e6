#!/usr/bin/env bash
# Sets up everything on a fresh Debian 12 machine, builds, and starts the
# program, which opens its window: it needs a display (an X11 or Wayland
# session). The build, without the tests, goes to a folder of its own,
# build-run/ (or $TAMVERO_BUILD_DIR), so that it and scripts/test.sh's build
# with the tests in build/ never reconfigure each other; it leaves the
# benchmark programs out (scripts/bench.sh builds them). Arguments go to the
# program; the build follows $CMAKE_BUILD_PARALLEL_LEVEL (scripts/build.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
export TAMVERO_BUILD_DIR=${TAMVERO_BUILD_DIR:-$root/build-run}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DTAMVERO_BUILD_TESTS=OFF -DTAMVERO_BUILD_BENCH=OFF
exec "$TAMVERO_BUILD_DIR/bin/TamveroManager" "$@"
