#!/usr/bin/env bash
# Renders the windows over the demo enterprise to PNG files without a display:
#   scripts/snapshots.sh [OUTDIR]   (default shots/)
# Same set-up as the tests; the pictures are drawn offscreen, so they need no X server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
out=$(realpath -m "${1:-shots}")
scripts/prepare.sh
. scripts/testenv.sh
build/tests/plenor-snapshots "$out"
