#!/usr/bin/env bash
# Stops the embedded PostgreSQL of the run command.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/pgctl.sh" stop "$root/.work/pg"
