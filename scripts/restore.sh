#!/usr/bin/env bash
# Brings back a backup of scripts/backup.sh as the enterprise database of the embedded server.
#   scripts/restore.sh FILE [--replace]
# The database (plenor_erp, or $PLENOR_DB) must not exist yet; an existing one is replaced only
# with --replace, and is then saved with backup.sh first. The backup is restored into a new
# database beside it, which takes the name only when the whole backup is in, so a failure leaves
# the existing database as it was. The roles of the site configuration are made
# (scripts/dbinit.sh --roles), the change announcements added where missing (schema/58_notify.sql),
# the indexes and database settings of schema/58_plans.sql and the access groups' grants applied
# anew (schema/60_grants.sql), so a backup restores on another machine too; a backup from before
# the stock ledger gets it (schema/57_ledger.sql: an opening movement for each balance). Close the
# workstations first: a database in use
# is not replaced. Before the existing database is saved it is closed to the logins' new
# connections (the superuser's scripts still reach it), so nothing written after its last backup
# is lost with it; refused, or failing, it is opened again as it was.
# The backup is read in the superuser's session (as sys, but an archive can leave that role):
# restore only backups of your own, which backup.sh keeps readable by you only.
set -euo pipefail
me=restore
root=$(cd "$(dirname "$0")/.." && pwd)
file=${1:?usage: scripts/restore.sh FILE [--replace]}
replace=${2:-}
[ -z "$replace" ] || [ "$replace" = "--replace" ] || { echo "restore: unknown option $replace" >&2; exit 2; }
[ -r "$file" ] || { echo "restore: cannot read $file" >&2; exit 1; }
pg_restore -l "$file" >/dev/null 2>&1 || { echo "restore: $file is not a backup made by scripts/backup.sh" >&2; exit 1; }
conf=${PLENOR_SITE_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/plenor-erp/site.ini}
[ -f "$conf" ] || { echo "restore: no site configuration $conf (scripts/run.sh writes one)" >&2; exit 1; }
. "$root/scripts/embedded.sh"
trap stop_if_started EXIT

# connections to the database other than this script's own
open_connections() {
  admin -d postgres -tAc "SELECT count(*) FROM pg_stat_activity WHERE datname = '$db' AND pid <> pg_backend_pid()"
}
refuse_open() {  # COUNT
  echo "restore: $1 connection(s) to $db are open; close the workstations first. Nothing was changed." >&2
}

exists=$(admin -d postgres -tAc "SELECT count(*) FROM pg_database WHERE datname = '$db'")
if [ "$exists" != 0 ]; then
  if [ "$replace" != "--replace" ]; then
    echo "restore: the database $db exists and holds $(rows_of "$db") rows; nothing was changed." >&2
    echo "restore: to replace it with the backup (it is saved first), run: scripts/restore.sh $file --replace" >&2
    exit 1
  fi
  open=$(open_connections)
  [ "$open" = 0 ] || { refuse_open "$open"; exit 1; }
fi

"$root/scripts/dbinit.sh" "$dir" "$port" "$db" "$conf" --roles
new=${db}_restoring
admin -d postgres -c "DROP DATABASE IF EXISTS \"$new\"" -c "CREATE DATABASE \"$new\" OWNER sys TEMPLATE template0 ENCODING 'UTF8'"
limit=""
reopen() {  # the existing database as it was before it was closed
  [ -z "$limit" ] || admin -d postgres -c "ALTER DATABASE \"$db\" CONNECTION LIMIT $limit" >/dev/null 2>&1 || true
  limit=""
}
cleanup() { reopen; admin -d postgres -c "DROP DATABASE IF EXISTS \"$new\"" >/dev/null 2>&1 || true; stop_if_started; }
trap cleanup EXIT
# everything owned by sys as before; the grants are the access groups' own, made anew below
pg_restore -h "$dir" -p "$port" -U postgres --role=sys --no-owner --no-privileges --exit-on-error \
  --single-transaction -d "$new" "$file"
# a backup made before the stock ledger gets it, with opening movements for its balances
admin -d "$new" -c "SET ROLE sys" -f "$root/schema/57_ledger.sql" >/dev/null
# a backup of a database older than its change announcements gets them
admin -d "$new" -c "SET ROLE sys" -f "$root/schema/58_notify.sql" >/dev/null
# a backup of an older database gets the indexes and settings it lacks, and the database's own
# settings (jit, datestyle), which a backup does not carry
admin -d "$new" -c "SET ROLE sys" -f "$root/schema/58_plans.sql" -f "$root/schema/60_grants.sql" >/dev/null
# the schema the backed-up database was made from (scripts/dbinit.sh compares it)
made_from=$(pg_restore --create --schema-only -f - "$file" | sed -n "s/^COMMENT ON DATABASE [^ ]* IS '\(.*\)';\$/\1/p")
if [ -n "$made_from" ]; then
  printf 'COMMENT ON DATABASE "%s" IS :'"'"'c'"'"';\n' "$new" | admin -d postgres -v c="$made_from" >/dev/null
fi

if [ "$exists" != 0 ]; then
  # closed to the logins before its last backup: what a workstation wrote is in that backup, and
  # no workstation comes in between (the limit does not hold the superuser, who saves it)
  limit=$(admin -d postgres -tAc "SELECT datconnlimit FROM pg_database WHERE datname = '$db'")
  admin -d postgres -c "ALTER DATABASE \"$db\" CONNECTION LIMIT 0" >/dev/null
  sleep 1  # a connection let in just before is listed by now
  open=$(open_connections)
  [ "$open" = 0 ] || { refuse_open "$open"; exit 1; }
  PLENOR_PG_DIR="$dir" PLENOR_DB="$db" "$root/scripts/backup.sh" \
    || { echo "restore: saving $db before replacing it failed; nothing was changed." >&2; exit 1; }
  if ! admin -d postgres -c "DROP DATABASE \"$db\"" >/dev/null 2>&1; then
    echo "restore: a connection to $db came in while it was saved; it was saved but not replaced. Nothing was changed." >&2
    exit 1
  fi
  limit=""
fi
admin -d postgres -c "ALTER DATABASE \"$new\" RENAME TO \"$db\""
trap stop_if_started EXIT
echo "Restored $file into $db ($(rows_of "$db") rows)."
