#!/usr/bin/env bash
# Backup, clearing the operational data, restore: every table equal row for row to before, the
# sequences where they were, the roles and grants in place. Run by ctest on the test server
# (scripts/testenv.sh), on a demo database of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
: "${PLENOR_TEST_SOCKET:?run through scripts/test.sh}" "${PLENOR_TEST_PGPORT:?}" "${PLENOR_SITE_CONFIG:?}"
work=$(mktemp -d /tmp/plenor-backup.XXXXXX)
db=plenor_bk_$$
export PLENOR_PG_DIR=$PLENOR_TEST_SOCKET PLENOR_DB=$db HOME=$work/home PGPASSFILE=$PLENOR_TEST_SOCKET/pgpass
export PGOPTIONS="-c client_min_messages=warning"
admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$PLENOR_TEST_SOCKET" -p "$PLENOR_TEST_PGPORT" -U postgres "$@"; }
cleanup() {
  for d in "$db" "${db}_copy" "${db}_restoring"; do admin -d postgres -c "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1; done
  rm -rf "$work"
}
trap cleanup EXIT

tried=0 failed=0
check() {  # WHAT command...
  local what=$1; shift
  tried=$((tried + 1))
  if ! "$@"; then failed=$((failed + 1)); echo "FAIL: $what"; fi
}
same() { [ "$2" = "$3" ] || { echo "FAIL: $1: '$2' is not '$3'"; return 1; }; }
# every table's rows (exactly, in a fixed order) and every sequence's position
snapshot() {
  admin -d "$1" -tA <<'SQL'
SELECT format('SELECT %L, count(*), md5(coalesce(string_agg(x::text, E''\n'' ORDER BY x::text), '''')) FROM %I.%I x',
              schemaname || '.' || tablename, schemaname, tablename)
  FROM pg_tables WHERE schemaname NOT IN ('pg_catalog', 'information_schema') ORDER BY 1
\gexec
SELECT schemaname || '.' || sequencename, last_value FROM pg_sequences ORDER BY 1;
SQL
}
clear_operational() {
  PGPASSWORD=$(awk -F= '$1=="sys_password"{print $2}' "$PLENOR_SITE_CONFIG") psql -X -q -v ON_ERROR_STOP=1 \
    -h 127.0.0.1 -p "$PLENOR_TEST_PGPORT" -U sys -d "$db" -c "SELECT truncate_tables('mnf_app');
    truncate table mnf_proc_tech.tp_operation; truncate table accounts_dep.smena; truncate table accounts_dep.h_tabel;
    truncate table accounts_dep.person_temp; truncate table accounts_dep.smena_gds_use;
    SELECT truncate_tables('stk_stocks'); SELECT truncate_tables('stk_purchase');" >/dev/null
}

"$root/scripts/dbinit.sh" "$PLENOR_TEST_SOCKET" "$PLENOR_TEST_PGPORT" "$db" "$PLENOR_SITE_CONFIG" --demo >/dev/null || exit 1
# texts that are easy to lose on the way: quotes, line feeds, tabs, backslashes, NULLs
admin -d "$db" -c "INSERT INTO cmn_contractor.jur_person (s_caption, s_full_caption, s_ogrn, s_inn) VALUES
  (E'Кавычки '' \" и \\\\ обратная', E'строка\nвторая\tтаб', NULL, '')" >/dev/null
before=$(snapshot "$db")

# the backup: dated, in the named folder, its owner's only
out=$("$root/scripts/backup.sh") || exit 1
file=$(ls "$HOME"/plenor-erp-backups/"$db"-*.dump 2>/dev/null | head -1)
check "the backup lies in ~/plenor-erp-backups under a dated name" test -n "$file"
check "it says where" grep -qF "$file" <<<"$out"
check "the backup is readable by its owner only" same "file mode" "$(stat -c %a "$file")" 600
check "its folder is entered by its owner only" same "folder mode" "$(stat -c %a "$HOME/plenor-erp-backups")" 700
check "a named file is never overwritten" bash -c "! '$root/scripts/backup.sh' '$file' 2>/dev/null"

clear_operational
cleared=$(snapshot "$db")
check "clearing emptied something" test "$cleared" != "$before"

# an existing database is not overwritten silently
check "a restore over the existing database is refused" bash -c "! '$root/scripts/restore.sh' '$file' 2>/dev/null"
check "and leaves it as it was" same "after the refusal" "$(snapshot "$db")" "$cleared"
check "a file that is no backup is refused" bash -c "! '$root/scripts/restore.sh' '$PLENOR_SITE_CONFIG' --replace 2>/dev/null"

# replaced on request: equal row for row, the replaced one saved first
"$root/scripts/restore.sh" "$file" --replace >/dev/null || { echo "FAIL: the restore failed"; exit 1; }
check "every table and sequence equal to before the clearing" same "restored" "$(snapshot "$db")" "$before"
check "the replaced database was saved first" test "$(ls "$HOME"/plenor-erp-backups/"$db"-*.dump | wc -l)" = 2
check "the grants are the access groups' again" same "acceptor on stock" \
  "$(admin -d "$db" -tAc "SELECT has_table_privilege('plenor_acceptor', 'stk_stocks.stock', 'INSERT')::text
                           || has_table_privilege('plenor_readonly', 'stk_stocks.stock', 'INSERT')::text
                           || has_table_privilege('plenor_acceptor', 'accounts_dep.workers', 'DELETE')::text")" truefalsefalse
check "every view checks its caller's rights" same "views" \
  "$(admin -d "$db" -tAc "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE c.relkind = 'v'
     AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND NOT coalesce(c.reloptions @> '{security_invoker=true}', false)")" 0
check "everything is sys's" same "owners" \
  "$(admin -d "$db" -tAc "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
     WHERE n.nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND c.relowner <> 'sys'::regrole")" 0
check "the database says which schema made it" same "comment" \
  "$(admin -d postgres -tAc "SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = '$db'")" \
  "$(admin -d postgres -tAc "SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = 'plenor_demo_tpl'")"
check "dates are read day first again" same "datestyle" "$(admin -d "$db" -tAc "SHOW datestyle")" "ISO, DMY"
check "an acceptor works in it" same "acceptor" \
  "$(PGPASSWORD=acc1pw psql -X -h 127.0.0.1 -p "$PLENOR_TEST_PGPORT" -U acc1 -d "$db" -tAc "SELECT count(*) > 0 FROM stk_stocks.stock_in")" t

# into a new database of another name
PLENOR_DB=${db}_copy "$root/scripts/restore.sh" "$file" >/dev/null || { echo "FAIL: the restore into a new database failed"; exit 1; }
check "a new database is equal row for row too" same "copy" "$(snapshot "${db}_copy")" "$before"

echo "backup_restore: $((tried - failed)) of $tried cases held"
[ "$failed" = 0 ]
