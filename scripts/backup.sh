#!/usr/bin/env bash
# A backup of the enterprise database of the embedded server.
#   scripts/backup.sh [FILE]
# Without FILE it goes to $PLENOR_BACKUP_DIR, else ~/plenor-erp-backups (a folder only its owner
# may enter), named after the database and the time: plenor_erp-2026-12-13_154501.dump. One
# consistent snapshot (the dump reads in one transaction while workstations go on working), in
# PostgreSQL's custom format, readable by its owner only. An existing file is never overwritten.
# scripts/restore.sh FILE brings it back.
set -euo pipefail
me=backup
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/embedded.sh"

if [ $# -ge 1 ]; then
  file=$1
  [ ! -e "$file" ] || { echo "backup: $file exists; nothing was written" >&2; stop_if_started; exit 1; }
  (umask 077; mkdir -p "$(dirname "$file")")
else
  folder=${PLENOR_BACKUP_DIR:-$HOME/plenor-erp-backups}
  (umask 077; mkdir -p "$folder")
  chmod 700 "$folder"
  stamp=$(date +%Y-%m-%d_%H%M%S)
  file=$folder/$db-$stamp.dump
  n=2
  while [ -e "$file" ]; do file=$folder/$db-$stamp-$n.dump; n=$((n + 1)); done
fi
tmp="$file.part"
trap 'rm -f "$tmp"; stop_if_started' EXIT
(umask 077; pg_dump -h "$dir" -p "$port" -U postgres -d "$db" -Fc -f "$tmp")
chmod 600 "$tmp"
mv "$tmp" "$file"
echo "Backup of $db written to $file ($(du -h "$file" | cut -f1))."
