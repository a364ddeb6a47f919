#!/usr/bin/env bash
# Installs what is missing, makes sure the ODBC driver name resolves, and builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/odbc.sh" driver
"$root/scripts/build.sh"
