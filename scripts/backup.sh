#!/usr/bin/env bash
# A backup of the enterprise database of the embedded server.
#   scripts/backup.sh [FILE]
# Without FILE it goes to $PLENOR_BACKUP_DIR, else ~/plenor-erp-backups (made for its owner only
# when missing), named after the database and the time: plenor_erp-2026-12-13_154501.dump. One
# consistent snapshot (the dump reads in one transaction while workstations go on working), in
# PostgreSQL's custom format, readable by its owner only. An existing file is never overwritten.
# The dump is written to a file of its own made afresh in the target folder and linked under its
# name only when whole (a name taken meanwhile is refused, never followed); a folder others may
# change (without the sticky bit of a shared one like /tmp) is refused, an existing folder's mode
# is left as it is. scripts/restore.sh FILE brings it back.
set -euo pipefail
me=backup
root=$(cd "$(dirname "$0")/.." && pwd)

# The folder the backup goes into: made for its owner only when missing; refused when another
# account could put something in place of the backup.
folder_for() {  # DIR
  local d=$1 mode owner
  if [ ! -e "$d" ]; then
    (umask 077; mkdir -p -- "$d")
    return
  fi
  [ -d "$d" ] || { echo "backup: $d is not a folder; nothing was written" >&2; exit 1; }
  mode=$(stat -L -c %a -- "$d"); owner=$(stat -L -c %u -- "$d")
  if [ "$owner" != "$(id -u)" ] && [ "$owner" != 0 ]; then
    echo "backup: the folder $d belongs to another account; choose a folder of your own. Nothing was written." >&2
    exit 1
  fi
  # another account may write there and, without the sticky bit, also rename or remove what is ours
  if [ $((8#$mode & 8#022)) != 0 ] && [ $((8#$mode & 8#1000)) = 0 ]; then
    echo "backup: other accounts may change the folder $d (mode $mode); choose a folder of your own. Nothing was written." >&2
    exit 1
  fi
  if [ $((8#$mode & 8#077)) != 0 ]; then
    echo "backup: note: other accounts may see the names of the files in $d (mode $mode); the backup itself is readable by its owner only." >&2
  fi
}

if [ $# -ge 1 ]; then
  file=$1
  if [ -e "$file" ] || [ -L "$file" ]; then echo "backup: $file exists; nothing was written" >&2; exit 1; fi
  folder_for "$(dirname -- "$file")"
else
  folder=${PLENOR_BACKUP_DIR:-$HOME/plenor-erp-backups}
  folder_for "$folder"
  stamp=$(date +%Y-%m-%d_%H%M%S)
fi

. "$root/scripts/embedded.sh"
if [ $# -eq 0 ]; then
  file=$folder/$db-$stamp.dump
  n=2
  while [ -e "$file" ] || [ -L "$file" ]; do file=$folder/$db-$stamp-$n.dump; n=$((n + 1)); done
fi
# a file of our own, made afresh (never one that was there) and readable by us only
tmp=$(umask 077; mktemp -- "$(dirname -- "$file")/.$(basename -- "$file").XXXXXX")
trap 'rm -f -- "$tmp"; stop_if_started' EXIT
pg_dump -h "$dir" -p "$port" -U postgres -d "$db" -Fc -f "$tmp"
# under its name only when that is still free: a link is never made over an existing name (a
# file system without links, a memory stick's, gets a move that does not overwrite either)
if ln -- "$tmp" "$file" 2>/dev/null; then
  rm -f -- "$tmp"
elif [ -e "$file" ] || [ -L "$file" ] || ! mv -n -- "$tmp" "$file" || [ -e "$tmp" ]; then
  echo "backup: $file appeared while the backup was written; nothing was written under that name" >&2
  exit 1
fi
echo "Backup of $db written to $file ($(du -h -- "$file" | cut -f1))."
