#!/usr/bin/env bash
# Checks that every library includes only from its own layer and the layers below it:
#   core        core
#   ui (kit)    core ui
#   subsystems  core ui and their own folder (they meet through the kit's pickers)
#   app         anything
# and that the core includes no widgets. Prints each offending include; fails when there is one.
set -uo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"
subsystems="directories catalogue orders shopfloor warehouse reports"
bad=0
check() {  # folder, allowed project folders
  local dir=$1; shift
  [ -d "$dir" ] || return 0
  while IFS= read -r line; do
    file=${line%%:*}
    inc=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"$line")
    ok=0
    for a in "$@"; do [ "$inc" = "$a" ] && ok=1; done
    if [ $ok = 0 ]; then echo "layer violation: $line"; bad=1; fi
  done < <(grep -Hn '#include "[a-z_]*/' "$dir"/*.h "$dir"/*.cpp 2>/dev/null)
}
check core core
check ui core ui
for s in $subsystems; do check "$s" core ui "$s"; done
if grep -Hn '#include <\(QtWidgets/\)\?Q\(Widget\|Dialog\|MessageBox\|Application\|Menu\|PushButton\|LineEdit\|TableView\)\b' core/*.h core/*.cpp; then
  echo "layer violation: the core includes widgets"
  bad=1
fi
[ $bad = 0 ] && echo "layers: ok"
exit $bad
