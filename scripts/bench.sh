#!/usr/bin/env bash
# The benchmark command: same set-up as the tests, then bench/bench.cpp on 100,000 catalogue rows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/install-deps.sh
scripts/odbc.sh driver
scripts/build.sh
. scripts/testenv.sh
build/bench/plenor-bench "$@"
