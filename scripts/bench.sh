#!/usr/bin/env bash
# The benchmark command: same set-up as the tests, then bench/bench.cpp on 100,000 catalogue rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/prepare.sh
. scripts/testenv.sh
build/bench/plenor-bench "$@"
