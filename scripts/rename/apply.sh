#!/usr/bin/env bash
# Renames windows, controls and handlers by map.yaml in the checkout given (issue 21).
#   apply.sh <checkout> [--jobs N] [--check-only]
# Needs clang-rename-14, clang-apply-replacements-14, python3 with PyYAML, cmake. Configures
# <checkout>/build with compile_commands.json and runs its automoc targets (the units include
# generated moc files), renames with clang, then applies the map's text rules and the
# architecture table, and reports every numbered name left. Safe to run twice: what is renamed
# already is skipped. Build and test afterwards: scripts/build.sh && scripts/test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { sed -n 2,8p "$0"; exit 2; }
tree=$(cd "$1" && pwd); shift
git -C "$tree" rev-parse --is-inside-work-tree >/dev/null
export CCACHE_DIR=${CCACHE_DIR:-/work/.ccache} CCACHE_BASEDIR=${CCACHE_BASEDIR:-/work}
exec python3 "$here/apply.py" "$tree" "$@"
