#!/usr/bin/env bash
# Creates the roles and one database of the enterprise in a running private cluster.
#   dbinit.sh CLUSTER_DIR PORT DBNAME SITE_CONFIG [--demo | --roles]
# Roles: sys (owner of the database, password from the site configuration), the access-group
# roles plenor_readonly < plenor_acceptor < plenor_user < plenor_full (each a member of the one
# before it; their rights are schema/60_grants.sql), and with --demo one login per name of the
# site configuration's [demo] section, put into the group its [groups] lists give it (read-only
# before acceptor before full; any other name an ordinary user). Idempotent: an existing
# database keeps its data; the stock ledger (kept as it is, or added with opening movements),
# the change announcements (added to tables that lack them), the indexes and settings of
# schema/58_plans.sql and the grants are applied anew. --roles makes the roles only (those of the
# [demo] section too), for a database restored from a backup. Logins reach no database of the
# cluster's own (postgres, template1).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd); root=$(dirname "$here")
dir=$(realpath "${1:?cluster dir}"); port=${2:?port}; db=${3:?db}; conf=${4:?site config}; demo=${5:-}

ini() {  # section key
  awk -F'=' -v s="[$1]" -v k="$2" '$0==s{f=1;next} /^\[/{f=0} f && $1==k {sub(/^[^=]*=/,""); print; exit}' "$conf"
}
# notices and warnings ("already exists", "is not a member") are no news on a re-run
export PGOPTIONS="${PGOPTIONS:-} -c client_min_messages=error"
export PGPASSFILE="$dir/pgpass"
psql_admin() { psql -X -q -v ON_ERROR_STOP=1 -h "$dir" -p "$port" -U postgres "$@"; }

sys_pw=$(ini database sys_password)
[ -n "$sys_pw" ] || { echo "dbinit: no sys_password in $conf" >&2; exit 1; }

groups="plenor_readonly plenor_acceptor plenor_user plenor_full"
in_list() {  # key login
  ini groups "$1" | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -qxF -- "$2"
}
group_of() {
  if in_list readonly_logins "$1"; then echo plenor_readonly
  elif in_list acceptor_logins "$1"; then echo plenor_acceptor
  elif in_list full_logins "$1"; then echo plenor_full
  else echo plenor_user; fi
}
role_sql() {  # name password extra
  printf "DO \$\$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = %s) THEN CREATE ROLE %s LOGIN; END IF; END \$\$;\n" "'$1'" "\"$1\""
  printf "ALTER ROLE %s LOGIN PASSWORD %s %s;\n" "\"$1\"" "'${2//\'/\'\'}'" "$3"
  for g in $groups; do printf "REVOKE %s FROM %s;\n" "$g" "\"$1\""; done
  printf "GRANT %s TO %s;\n" "$(group_of "$1")" "\"$1\""
}

{
  prev=""
  for g in $groups; do
    echo "DO \$\$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = '$g') THEN CREATE ROLE $g NOLOGIN; END IF; END \$\$;"
    [ -n "$prev" ] && echo "GRANT $prev TO $g;"
    prev=$g
  done
  role_sql sys "$sys_pw" "CREATEDB"
  echo "REVOKE CONNECT ON DATABASE postgres, template1 FROM PUBLIC;"
  if [ "$demo" = "--demo" ] || [ "$demo" = "--roles" ]; then
    for login in $(awk -F'=' '/^\[demo\]/{f=1;next} /^\[/{f=0} f && NF>1 {print $1}' "$conf"); do
      role_sql "$login" "$(ini demo "$login")" ""
    done
  fi
} | psql_admin -d postgres >/dev/null
[ "$demo" = "--roles" ] && exit 0

files=("$root"/schema/[0-8]*.sql)
[ "$demo" = "--demo" ] && files+=("$root"/schema/9*.sql)
# the schema the database was made from, kept as the database's comment
fingerprint="plenor schema $(cat "${files[@]}" | sha256sum | cut -c1-16)"
if psql_admin -d postgres -tAc "SELECT 1 FROM pg_database WHERE datname = '$db'" | grep -q 1; then
  made_from=$(psql_admin -d postgres -tAc "SELECT shobj_description(oid, 'pg_database') FROM pg_database WHERE datname = '$db'")
  if [ "$made_from" != "$fingerprint" ] && [ "$demo" = "--demo" ]; then
    # the demo enterprise is made again rather than left on a schema the client no longer reads;
    # what was entered into it is saved first
    echo "dbinit: the schema changed since the demo database $db was made; making it again"
    PLENOR_PG_DIR="$dir" PLENOR_DB="$db" "$here/backup.sh" \
      || { echo "dbinit: saving $db before making it again failed; it is left as it is" >&2; exit 1; }
    psql_admin -d postgres -c "DROP DATABASE \"$db\" WITH (FORCE)" >/dev/null
  else
    [ "$made_from" != "$fingerprint" ] && echo "dbinit: warning: $db was made from another schema ($made_from)" >&2
    # the stock ledger keeps what is there (a database made before it gets its opening movements);
    # tables made since announce their changes too; the indexes and settings the plans rely on;
    # then the grants anew
    for f in "$root/schema/57_ledger.sql" "$root/schema/58_notify.sql" "$root/schema/58_plans.sql" \
             "$root/schema/60_grants.sql"; do
      PGPASSWORD="$sys_pw" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U sys -d "$db" \
        -f "$f" >/dev/null || { echo "dbinit: applying $(basename "$f") failed" >&2; exit 1; }
    done
    exit 0
  fi
fi
psql_admin -d postgres -c "CREATE DATABASE \"$db\" OWNER sys" >/dev/null
for f in "${files[@]}"; do
  PGPASSWORD="$sys_pw" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U sys -d "$db" -f "$f" >/dev/null \
    || { echo "dbinit: loading $f failed" >&2; exit 1; }
done
psql_admin -d postgres -c "COMMENT ON DATABASE \"$db\" IS '$fingerprint'" >/dev/null
