#!/usr/bin/env bash
# The run command: sets everything up on a fresh machine and starts the client on the embedded
# default database.
#   - installs the Debian packages (through sudo when not root) and registers the ODBC driver;
#   - builds the client;
#   - writes the demo site configuration to ~/.config/plenor-erp/site.ini unless one exists (with
#     the embedded server's port, so the server-and-database form reaches it too);
#   - creates (once) and starts a PostgreSQL cluster in .work/pg on 127.0.0.1:${PLENOR_PG_PORT:-5433}
#     with the database plenor_erp, the schema and the demo enterprise;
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

conf_dir=${XDG_CONFIG_HOME:-$HOME/.config}/plenor-erp
conf=$conf_dir/site.ini
if [ ! -f "$conf" ]; then
  mkdir -p "$conf_dir"
  # it holds passwords: unreadable by others from its first byte
  (umask 077; sed "s/^port=.*/port=$port/" scripts/demo-site.ini >"$conf")
  echo "Demo site configuration written to $conf"
fi

scripts/pgctl.sh init "$root/.work/pg"
scripts/pgctl.sh start "$root/.work/pg" "$port"
scripts/dbinit.sh "$root/.work/pg" "$port" plenor_erp "$conf" --demo
DSN_NAMES=plenor_erp_dev scripts/odbc.sh inidir "$root/.work/odbc" "$port" plenor_erp
export ODBCSYSINI="$root/.work/odbc" ODBCINI="$root/.work/odbc/odbc.ini"

echo "Embedded database: 127.0.0.1:$port/plenor_erp, data source plenor_erp_dev ($ODBCINI)."
echo "Demo logins (password): director (director1), otk (otk1), buh (buh1), master (master1);"
echo "the password box starts with the access code, which logs in as sys."
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here: taking a screenshot of the client under Xvfb instead."
  scripts/screenshot.sh "$root/shots" "$@"
  echo "Open $root/shots/login.png to look at it; on a desktop run this command again to work with it."
  exit 0
fi
exec "$root/build/plenor-erp" "$@"
