# Sourced by backup.sh and restore.sh (after setting root and me): the embedded server and the
# enterprise database they work on. PLENOR_PG_DIR (default .work/pg) and PLENOR_DB (plenor_erp)
# name others. A server that is not running is started and stopped again at the end.
dir=$(realpath -m "${PLENOR_PG_DIR:-$root/.work/pg}")
db=${PLENOR_DB:-plenor_erp}
[[ "$db" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || { echo "$me: unusual database name $db" >&2; exit 1; }
[ -f "$dir/data/PG_VERSION" ] || { echo "$me: no embedded server in $dir (scripts/run.sh makes it)" >&2; exit 1; }
export PGPASSFILE="$dir/pgpass"
export PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=warning"
started=""
if ! "$root/scripts/pgctl.sh" status "$dir" >/dev/null 2>&1; then
  "$root/scripts/pgctl.sh" start "$dir" "${PLENOR_PG_PORT:-5433}"
  started=1
fi
port=$(sed -n 4p "$dir/data/postmaster.pid")
stop_if_started() { [ -z "$started" ] || "$root/scripts/pgctl.sh" stop "$dir"; }
# the superuser, through the socket only its owner reaches
admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres "$@"; }
# rows of every table of a database, counted exactly
rows_of() {
  admin -d "$1" -tAc "SELECT coalesce(sum((xpath('/row/c/text()', query_to_xml(format('SELECT count(*) AS c FROM %I.%I',
    schemaname, tablename), false, true, '')))[1]::text::bigint), 0) FROM pg_tables
    WHERE schemaname NOT IN ('pg_catalog', 'information_schema')"
}
