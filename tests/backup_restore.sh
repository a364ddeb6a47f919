#!/usr/bin/env bash
# Backup, clearing the operational data, restore: every table equal row for row to before, the
# sequences where they were, the roles and grants in place. Run by ctest on the test server
# (scripts/testenv.sh), on a demo database of its own.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
: "${PLENOR_TEST_SOCKET:?run through scripts/test.sh}" "${PLENOR_TEST_PGPORT:?}" "${PLENOR_SITE_CONFIG:?}"
work=$(mktemp -d /tmp/plenor-backup.XXXXXX)
chmod 755 "$work"  # another account reaches the shared folders below
db=plenor_bk_$$
export PLENOR_PG_DIR=$PLENOR_TEST_SOCKET PLENOR_DB=$db HOME=$work/home PGPASSFILE=$PLENOR_TEST_SOCKET/pgpass
export PGOPTIONS="-c client_min_messages=warning"
admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$PLENOR_TEST_SOCKET" -p "$PLENOR_TEST_PGPORT" -U postgres "$@"; }
cleanup() {
  for d in "$db" "${db}_copy" "${db}_restoring" "${db}_saved"; do admin -d postgres -c "DROP DATABASE IF EXISTS $d WITH (FORCE)" >/dev/null 2>&1; done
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
# a plain session (a report run from psql), not only the client's, plans without JIT
plain_jit() { PGPASSWORD=acc1pw psql -X -h 127.0.0.1 -p "$PLENOR_TEST_PGPORT" -U acc1 -d "$db" -tAc "SHOW jit"; }
check "a plain session of the new database plans without JIT" same "jit" "$(plain_jit)" off
admin -d "$db" -c "ALTER DATABASE $db RESET jit" -c "DROP INDEX cmn_inventory_items.inventory_items_id_numeric" >/dev/null
"$root/scripts/dbinit.sh" "$PLENOR_TEST_SOCKET" "$PLENOR_TEST_PGPORT" "$db" "$PLENOR_SITE_CONFIG" --demo >/dev/null
check "set-up run again on an existing database: JIT off again" same "jit again" "$(plain_jit)" off
check "and the index it lacked is back" same "index" \
  "$(admin -d "$db" -tAc "SELECT count(*) FROM pg_indexes WHERE indexname = 'inventory_items_id_numeric'")" 1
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

# into folders others share: another account's traps under the names a backup could take are
# never written or followed; a folder others may change is refused; an existing folder keeps its mode
other=""
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then other="runuser -u nobody --"; fi
shared=$work/shared open=$work/open
mkdir -m 1777 "$shared"; mkdir -m 777 "$open"; chmod 1777 "$shared"; chmod 777 "$open"
$other sh -c "echo theirs >'$shared/victim'; : >'$shared/a.dump.part'; chmod 666 '$shared/a.dump.part';
              ln -s '$shared/victim' '$shared/b.dump.part'; ln -s '$shared/victim' '$shared/c.dump'"
check "a backup into a shared folder beside others' .part files" "$root/scripts/backup.sh" "$shared/a.dump" >/dev/null 2>&1
"$root/scripts/backup.sh" "$shared/b.dump" >/dev/null 2>&1
check "it is the backup, its owner's only" same "shared backup" "$(stat -c %a "$shared/a.dump")/$(pg_restore -l "$shared/a.dump" >/dev/null 2>&1 && echo dump)" 600/dump
check "a pre-made .part file is not written" same ".part" "$(stat -c %s "$shared/a.dump.part")" 0
check "a .part link is not followed" same "victim" "$(cat "$shared/victim")" theirs
check "a name taken by a link is refused" bash -c "! '$root/scripts/backup.sh' '$shared/c.dump' 2>/dev/null"
check "and the link is not followed" same "victim after" "$(cat "$shared/victim")" theirs
check "no file of ours is left behind" same "leftovers" "$(find "$shared" -user "$(id -u)" -name '.*' | wc -l)" 0
check "a folder others may change is refused" bash -c "PLENOR_BACKUP_DIR='$open' '$root/scripts/backup.sh' 2>&1 | grep -q 'other accounts may change the folder'"
check "and nothing is written there" same "open folder" "$(ls -A "$open" | wc -l)" 0
check "a named file there too" bash -c "! '$root/scripts/backup.sh' '$open/x.dump' 2>/dev/null && [ ! -e '$open/x.dump' ]"
PLENOR_BACKUP_DIR=$shared "$root/scripts/backup.sh" >/dev/null 2>&1
check "an existing shared folder keeps its mode" same "shared mode" "$(stat -c %a "$shared")" 1777
check "and holds the dated backup" test "$(ls "$shared"/"$db"-*.dump 2>/dev/null | wc -l)" = 1
check "a folder's mode is left as it is" same "open mode" "$(stat -c %a "$open")" 777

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
check "and plans are made without JIT again" same "jit restored" "$(plain_jit)" off
check "an acceptor works in it" same "acceptor" \
  "$(PGPASSWORD=acc1pw psql -X -h 127.0.0.1 -p "$PLENOR_TEST_PGPORT" -U acc1 -d "$db" -tAc "SELECT count(*) > 0 FROM stk_stocks.stock_in")" t

# A workstation writing all along a replacing restore: a connection open at the last moment is
# refused in the script's words (the database opened again), and whatever the workstation was
# told is committed is in the database or in its backup made before it was replaced.
ws_log=$work/ws.log
: >"$ws_log"
(
  n=0
  while [ ! -e "$work/ws.stop" ]; do
    n=$((n + 1))
    PGPASSWORD=acc1pw PGCONNECT_TIMEOUT=3 psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$PLENOR_TEST_PGPORT" -U acc1 -d "$db" \
      -c "insert into mnf_app.app_doc(id_jur_person, m_id) values (1, $((900000 + n)))" >/dev/null 2>&1 && echo $((900000 + n)) >>"$ws_log"
    sleep 0.1
  done
) &
ws=$!
replaced="" tries=0
while [ -z "$replaced" ] && [ "$tries" -lt 6 ]; do
  tries=$((tries + 1))
  sleep 0.5
  if "$root/scripts/restore.sh" "$file" --replace >/dev/null 2>"$work/restore.err"; then
    replaced=1
  else
    check "a refusal in the script's words (try $tries)" grep -q "^restore: .*connection(s) to $db are open\|^restore: a connection to $db came in" "$work/restore.err"
    check "no server error reaches the user (try $tries)" bash -c "! grep -q 'ERROR\|being accessed' '$work/restore.err'"
    check "the database is opened again (try $tries)" same "limit" "$(admin -d postgres -tAc "SELECT datconnlimit FROM pg_database WHERE datname = '$db'")" -1
  fi
done
sleep 0.5
touch "$work/ws.stop"
wait "$ws"
check "a restore goes through beside a working workstation (in $tries tries)" test -n "$replaced"
saved=$(ls -t "$HOME"/plenor-erp-backups/"$db"-*.dump | head -1)
PLENOR_DB=${db}_saved "$root/scripts/restore.sh" "$saved" >/dev/null || { echo "FAIL: the saved database does not restore"; exit 1; }
committed=$(sort -u "$ws_log" | tr '\n' ',' | sed 's/,$//')
lost=$( { admin -d "$db" -tAc "SELECT m_id FROM mnf_app.app_doc WHERE m_id >= 900000";
          admin -d "${db}_saved" -tAc "SELECT m_id FROM mnf_app.app_doc WHERE m_id >= 900000"; } | sort -u \
        | comm -13 - <(sort -u "$ws_log") | wc -l)
check "no committed write is lost ($(wc -l <"$ws_log") committed)" same "lost writes" "$lost" 0
check "the workstation wrote before the restore" test -n "$committed"
echo "backup_restore: the workstation committed $(wc -l <"$ws_log") writes beside $tries restore(s), the last one replacing"
admin -d postgres -c "DROP DATABASE IF EXISTS ${db}_saved WITH (FORCE)" >/dev/null 2>&1

# into a new database of another name
PLENOR_DB=${db}_copy "$root/scripts/restore.sh" "$file" >/dev/null || { echo "FAIL: the restore into a new database failed"; exit 1; }
check "a new database is equal row for row too" same "copy" "$(snapshot "${db}_copy")" "$before"

echo "backup_restore: $((tried - failed)) of $tried cases held"
[ "$failed" = 0 ]
