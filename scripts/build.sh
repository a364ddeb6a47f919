#!/usr/bin/env bash
# Configures and builds everything into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
set +e
cmake --build "$root/build" -j"$(nproc)" 2>&1 | grep -vE '^\[|^-- |Automatic MOC|Built target|Refreshing the build stamp'
rc=${PIPESTATUS[0]}
set -e
[ "$rc" = 0 ] || { echo "build failed" >&2; exit "$rc"; }
