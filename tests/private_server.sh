#!/usr/bin/env bash
# The embedded server as the run command sets it up is private to its owner: no other local
# account logs in with anything published in the repository, nor through the socket; logins
# reach only the enterprise's database; nobody replicates. The owner's own ways in (the data
# source the run command writes, the server-and-database form) still work.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d /tmp/plenor-private.XXXXXX)
chmod 755 "$work"  # only the server's own folder keeps others out
cleanup() { "$root/scripts/pgctl.sh" stop "$work/pg" >/dev/null 2>&1; rm -rf "$work"; }
trap cleanup EXIT
port=$((20000 + RANDOM % 20000))
while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((20000 + RANDOM % 20000)); done

conf=$work/site.ini
set -e
"$root/scripts/siteconf.sh" "$conf" "$port" >/dev/null
"$root/scripts/pgctl.sh" init "$work/pg"
"$root/scripts/pgctl.sh" hba "$work/pg" plenor_erp
"$root/scripts/pgctl.sh" start "$work/pg" "$port"
"$root/scripts/dbinit.sh" "$work/pg" "$port" plenor_erp "$conf" --demo >/dev/null
set +e

tried=0 failed=0
expect() {  # ok|refused WHAT command...
  local want=$1 what=$2; shift 2
  tried=$((tried + 1))
  if "$@" >/dev/null 2>&1; then got=ok; else got=refused; fi
  if [ "$got" != "$want" ]; then
    failed=$((failed + 1))
    echo "FAIL: $what: $got, expected $want"
  fi
}
ini() { awk -F'=' -v s="[$1]" -v k="$2" '$0==s{f=1;next} /^\[/{f=0} f && $1==k {sub(/^[^=]*=/,""); print; exit}' "$conf"; }
logins="sys $(awk -F'=' '/^\[demo\]/{f=1;next} /^\[/{f=0} f && NF>1 && $1 !~ /^;/ {print $1}' "$conf")"
# everything the repository hands out or ever handed out as a password
published=$( { awk -F'=' '/^\[/{s=$0} (s=="[demo]" && $1 !~ /^;/ || $1=="sys_password") && NF>1 {sub(/^[^=]*=/,""); print}' \
                   "$root/scripts/demo-site.ini";
               echo plenorx director1 otk1 buh1 master1 sklad1; } | tr ' ' '\n' | sort -u | grep -v '^$')
tcp() {  # user password database
  PGPASSWORD=$2 PGCONNECT_TIMEOUT=5 psql -X -w -h 127.0.0.1 -p "$port" -U "$1" -d "$3" -tAc "select 1" | grep -qx 1
}

# the site configuration holds none of them, and only its owner reads it
for pw in $published; do
  expect refused "the site configuration holds the published password $pw" grep -qx ".*=$pw" "$conf"
done
expect ok "the site configuration is its owner's only" test "$(stat -c %a "$conf")" = 600

# the owner: each login into the enterprise's database, none into the cluster's own
for login in $logins; do
  pw=$(if [ "$login" = sys ]; then ini database sys_password; else ini demo "$login"; fi)
  expect ok "$login logs into plenor_erp with the password of this installation" tcp "$login" "$pw" plenor_erp
  for other in postgres template1; do
    expect refused "$login logs into $other" tcp "$login" "$pw" "$other"
  done
done
for other in postgres plenor_erp template1; do
  expect refused "the superuser over TCP into $other" env PGPASSFILE="$work/pg/pgpass" psql -X -w -h 127.0.0.1 -p "$port" -U postgres -d "$other" -c "select 1"
done
expect ok "the superuser through the socket" env PGPASSFILE="$work/pg/pgpass" psql -X -w -h "$work/pg" -p "$port" -U postgres -d plenor_erp -c "select 1"
expect refused "a physical replication connection" env PGPASSFILE="$work/pg/pgpass" PGPASSWORD="$(ini database sys_password)" \
  psql -X -w "host=127.0.0.1 port=$port user=sys dbname=plenor_erp replication=true" -c "IDENTIFY_SYSTEM"
expect refused "a logical replication connection" env PGPASSWORD="$(ini database sys_password)" \
  psql -X -w "host=127.0.0.1 port=$port user=sys dbname=plenor_erp replication=database" -c "IDENTIFY_SYSTEM"

# the owner's client: the data source the run command writes and the server-and-database form
DSN_NAMES=plenor_erp_dev "$root/scripts/odbc.sh" inidir "$work/odbc" "$port" plenor_erp
sys_pw=$(ini database sys_password)
expect ok "the data source plenor_erp_dev" env ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini" \
  sh -c "echo 'select current_database()' | isql -b plenor_erp_dev sys '$sys_pw' | grep -q plenor_erp"
expect ok "the server-and-database connection string" env ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini" \
  sh -c "echo 'select current_database()' | isql -b -k 'DRIVER={PostgreSQL UNICODE};SERVER=127.0.0.1;PORT=$port;DATABASE=plenor_erp;UID=sys;PWD=$sys_pw' | grep -q plenor_erp"

# another local account of the machine
other=""
if [ "$(id -u)" = 0 ] && id nobody >/dev/null 2>&1; then
  other="runuser -u nobody --"
elif sudo -n -u nobody true 2>/dev/null; then
  other="sudo -n -u nobody --"
fi
if [ -n "$other" ]; then
  for login in $logins; do
    for pw in $published; do
      expect refused "another account as $login/$pw" \
        $other env PGPASSWORD="$pw" PGCONNECT_TIMEOUT=5 psql -X -w -h 127.0.0.1 -p "$port" -U "$login" -d plenor_erp -c "select 1"
    done
  done
  expect refused "another account as sys into postgres" \
    $other env PGPASSWORD=plenorx PGCONNECT_TIMEOUT=5 psql -X -w -h 127.0.0.1 -p "$port" -U sys -d postgres -c "select 1"
  expect refused "another account through the socket" $other psql -X -w -h "$work/pg" -p "$port" -U sys -d plenor_erp -c "select 1"
  expect refused "another account through the socket as the superuser" $other psql -X -w -h "$work/pg" -p "$port" -U postgres -d postgres -c "select 1"
  expect refused "another account reads the site configuration" $other cat "$conf"
  expect refused "another account reads the superuser's password file" $other cat "$work/pg/pgpass"
else
  echo "private_server: no second local account to try here (needs root or sudo to nobody): skipped that part"
fi

echo "private_server: $((tried - failed)) of $tried cases held"
[ "$failed" = 0 ]
