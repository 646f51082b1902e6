#!/usr/bin/env bash
# Prints the folder of the test corpus (real and deliberately broken PDF and
# PNG files): $TAMVERO_CORPUS_DIR when set, else tests/corpus of this
# repository. Fails, with a line on stderr, when the folder has no pdf/ and
# png/ inside: a missing corpus must never pass as an empty one.
# Usage: corpus=$(scripts/corpus-dir.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
corpus=${TAMVERO_CORPUS_DIR:-$root/tests/corpus}
if [ ! -d "$corpus/pdf" ] || [ ! -d "$corpus/png" ]; then
  echo "corpus-dir: no corpus at $corpus (pdf/ and png/ expected)" >&2
  exit 1
fi
cd "$corpus" && pwd
