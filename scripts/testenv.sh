# Sourced by test.sh and bench.sh: a throwaway PostgreSQL with the schema in template
# databases (plenor_tpl bare, plenor_demo_tpl with the demo enterprise), ODBC pointed at it
# through a private ODBCSYSINI folder, and the variables the test support reads. The server is
# stopped and the folder removed when the calling script exits.
work=$(mktemp -d /tmp/plenor-test.XXXXXX)
chmod 755 "$work"
cleanup() { scripts/pgctl.sh stop "$work/pg" || true; rm -rf "$work"; }
trap cleanup EXIT

# a free loopback port
port=$((20000 + RANDOM % 20000))
while (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null; do port=$((20000 + RANDOM % 20000)); done
# it holds passwords: unreadable by others from its first byte; the built-in account's is made
# for this run
(umask 077; cat >"$work/site.ini") <<INI
[database]
sys_password=$(head -c 15 /dev/urandom | base64 | tr -d '/+=' | cut -c1-16)
port=$port
[login]
access_code=9876
[groups]
acceptor_logins=acc1,acc2,acc3
full_logins=sys,chief
readonly_logins=viewer
[demo]
chief=chief1
acc1=acc1pw
viewer=viewer1
plain=plain1
o;dd{b}=odd1
INI
scripts/pgctl.sh init "$work/pg"
scripts/pgctl.sh start "$work/pg" "$port"
PGOPTIONS="-c client_min_messages=warning" scripts/dbinit.sh "$work/pg" "$port" plenor_tpl "$work/site.ini"
# the demo enterprise, for tests that ask for it; also creates the demo logins of site.ini
scripts/dbinit.sh "$work/pg" "$port" plenor_demo_tpl "$work/site.ini" --demo >/dev/null

# the data sources point at a database of their own (a template must stay free for cloning);
# the tests make and drop their databases as sys from the maintenance database
PGPASSFILE="$work/pg/pgpass" psql -X -q -h "$work/pg" -p "$port" -U postgres -d postgres \
  -c "CREATE DATABASE plenor_dsn TEMPLATE plenor_tpl OWNER sys" -c "GRANT CONNECT ON DATABASE postgres TO sys" >/dev/null
DSN_NAMES="plenor_erp_dev plenor_test" scripts/odbc.sh inidir "$work/odbc" "$port" plenor_dsn
export ODBCSYSINI="$work/odbc" ODBCINI="$work/odbc/odbc.ini"
export PLENOR_TEST_PGPORT=$port PLENOR_TEST_SOCKET="$work/pg" PLENOR_SITE_CONFIG="$work/site.ini"
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" HOME="$work/home"
mkdir -p "$work/home"
