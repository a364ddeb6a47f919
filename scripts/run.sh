#!/usr/bin/env bash
# The run command: sets everything up on a fresh machine and starts the client on the embedded
# default database.
#   - installs the Debian packages (through sudo when not root) and registers the ODBC driver;
#   - builds the client;
#   - writes the demo site configuration to ~/.config/plenor-erp/site.ini unless one exists (with
#     the embedded server's port, so the server-and-database form reaches it too, and passwords
#     made for this installation: scripts/siteconf.sh);
#   - creates (once) and starts a PostgreSQL cluster in .work/pg on 127.0.0.1:${PLENOR_PG_PORT:-5433}
#     with the database plenor_erp, the schema and the demo enterprise; its logins reach only
#     that database;
#   - registers the ODBC data source plenor_erp_dev pointing at it in this checkout's own ODBC
#     files (.work/odbc, through ODBCSYSINI and ODBCINI), so that other accounts and other
#     checkouts keep theirs;
#   - starts the client (arguments are passed on). Without a display it takes a screenshot of the
#     login window under Xvfb instead and says where it is.
# scripts/stop.sh stops the embedded server.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
port=${PLENOR_PG_PORT:-5433}
scripts/prepare.sh

conf=${XDG_CONFIG_HOME:-$HOME/.config}/plenor-erp/site.ini
scripts/siteconf.sh "$conf" "$port"

scripts/pgctl.sh init "$root/.work/pg"
scripts/pgctl.sh hba "$root/.work/pg" plenor_erp
scripts/pgctl.sh start "$root/.work/pg" "$port"
scripts/dbinit.sh "$root/.work/pg" "$port" plenor_erp "$conf" --demo
DSN_NAMES=plenor_erp_dev scripts/odbc.sh inidir "$root/.work/odbc" "$port" plenor_erp
export ODBCSYSINI="$root/.work/odbc" ODBCINI="$root/.work/odbc/odbc.ini"

echo "Embedded database: 127.0.0.1:$port/plenor_erp, data source plenor_erp_dev ($ODBCINI)."
logins=$(awk -F'=' '/^\[demo\]/{f=1;next} /^\[/{f=0} f && NF>1 && $1 !~ /^;/ {printf "%s%s (%s)", sep, $1, $2; sep=", "}' "$conf")
echo "Demo logins (password, made for this installation, kept in $conf): $logins;"
echo "the password box starts with the access code, which logs in as sys."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: taking a screenshot of the client under Xvfb instead."
  scripts/screenshot.sh "$root/shots" "$@"
  echo "Open $root/shots/login.png to look at it; on a desktop run this command again to work with it."
  exit 0
fi
exec "$root/build/plenor-erp" "$@"
