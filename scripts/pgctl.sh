#!/usr/bin/env bash
# A private PostgreSQL cluster in a folder of our own, on a loopback port.
#   pgctl.sh init   DIR   create the cluster (idempotent)
#   pgctl.sh start  DIR PORT   start it (harmless when already running)
#   pgctl.sh stop   DIR   stop it (harmless when not running)
#   pgctl.sh status DIR
#   pgctl.sh hba    DIR DB|all   who may connect to what (reloads a running server)
# Run as root, the server runs as the unprivileged system user "postgres" (initdb refuses root).
# Clients connect over TCP to 127.0.0.1:PORT or through the socket in DIR; both ask for a
# password. The superuser's (random, made at init) is in DIR/pgpass, readable by its owner only:
# the scripts point PGPASSFILE at it. The socket folder is open to the server's own user only,
# and the superuser connects only through it (over TCP it is refused, to any database). Every other login reaches only the database hba
# names (the enterprise's; "all" for the throwaway test server, whose tests create databases).
# Nobody replicates.
set -euo pipefail
cmd=${1:?usage: pgctl.sh init|start|stop|status|hba DIR [PORT|DB]}
dir=$(realpath -m "${2:?cluster folder}")
port=${3:-}
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
[ -n "$bin" ] || { echo "pgctl: PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

write_hba() {  # DB|all
  local tmp="$dir/data/pg_hba.conf.new"
  cat >"$tmp" <<HBA
# Written by scripts/pgctl.sh (pgctl.sh hba DIR DB|all); every connection gives a password.
# TYPE  DATABASE  USER      ADDRESS        METHOD
local   all       postgres                 scram-sha-256
host    all       postgres  all            reject
local   $1  all                      scram-sha-256
host    $1  all       127.0.0.1/32   scram-sha-256
host    $1  all       ::1/128        scram-sha-256
HBA
  [ "$(id -u)" = 0 ] && chown postgres "$tmp"
  chmod 600 "$tmp"
  mv "$tmp" "$dir/data/pg_hba.conf"
}

case "$cmd" in
  init)
    if [ -f "$dir/data/PG_VERSION" ]; then exit 0; fi
    mkdir -p "$dir"
    if [ "$(id -u)" = 0 ]; then
      chown postgres:postgres "$dir"
      # the server user must be able to reach the folder
      p="$dir"; while [ "$p" != "/" ]; do p=$(dirname "$p"); chmod o+x "$p" 2>/dev/null || true; done
    fi
    pw=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    (umask 077; printf '%s\n' "$pw" >"$dir/superuser.pw"; printf '*:*:*:postgres:%s\n' "$pw" >"$dir/pgpass")
    [ "$(id -u)" = 0 ] && chown postgres "$dir/superuser.pw"
    as_owner "$bin/initdb" -D "$dir/data" -U postgres -E UTF8 --locale=C.UTF-8 --pwfile="$dir/superuser.pw" \
      --auth-local=scram-sha-256 --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1 \
      || { cat "$dir/initdb.log" >&2; exit 1; }
    rm -f "$dir/superuser.pw"
    chmod 700 "$dir"
    write_hba all
    ;;
  hba)
    db=${3:?pgctl: hba needs a database name or "all"}
    [[ "$db" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || { echo "pgctl: unusual database name $db" >&2; exit 1; }
    write_hba "$db"
    if as_owner "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then
      as_owner "$bin/pg_ctl" -D "$dir/data" reload >/dev/null
    fi
    ;;
  start)
    [ -n "$port" ] || { echo "pgctl: start needs a port" >&2; exit 1; }
    if as_owner "$bin/pg_ctl" -D "$dir/data" status >/dev/null 2>&1; then exit 0; fi
    as_owner "$bin/pg_ctl" -D "$dir/data" -w -t 60 -l "$dir/server.log" \
      -o "-p $port -c listen_addresses=127.0.0.1 -c unix_socket_directories=$dir -c unix_socket_permissions=0700 -c fsync=off -c max_connections=60" \
      start >/dev/null || { tail -20 "$dir/server.log" >&2; exit 1; }
    ;;
  stop)
    [ -f "$dir/data/PG_VERSION" ] || exit 0
    as_owner "$bin/pg_ctl" -D "$dir/data" -m fast stop >/dev/null 2>&1 || true
    ;;
  status)
    as_owner "$bin/pg_ctl" -D "$dir/data" status
    ;;
  *) echo "pgctl: unknown command $cmd" >&2; exit 2;;
esac
