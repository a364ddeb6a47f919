#!/usr/bin/env bash
# The test command: installs what is missing, builds, starts a throwaway PostgreSQL with the
# schema in a template database, points ODBC at it through a private ODBCSYSINI folder, runs
# every test headless, and stops the server at the end.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
scripts/prepare.sh

. scripts/testenv.sh
ctest --test-dir build --output-on-failure -j2 "$@"
