#!/usr/bin/env bash
# ODBC set-up.
#   odbc.sh driver            make sure the driver name "PostgreSQL UNICODE" resolves system-wide
#   odbc.sh inidir DIR PORT DB   write a private ODBCSYSINI folder: the driver and a data source
#                                 per name given in $DSN_NAMES (default plenor_erp_dev)
set -euo pipefail
drv=$(dpkg -L odbc-postgresql 2>/dev/null | grep '/psqlodbcw.so$' | head -1)
[ -n "$drv" ] || { echo "odbc: psqlodbcw.so not found (install odbc-postgresql)" >&2; exit 1; }

driver_block() {
  cat <<INI
[PostgreSQL UNICODE]
Description=PostgreSQL ODBC driver (Unicode version)
Driver=$drv
Debug=0
CommLog=0
UsageCount=1
INI
}

dsn_block() {  # name port db
  cat <<INI
[$1]
Description=PLENOR.ERP
Driver=PostgreSQL UNICODE
Servername=127.0.0.1
Port=$2
Database=$3
SSLmode=disable
ReadOnly=0
Protocol=7.4-1
BoolsAsChar=1
TextAsLongVarchar=1
UnknownsAsLongVarchar=0
MaxVarcharSize=255
MaxLongVarcharSize=8190
UseDeclareFetch=0
LFConversion=0
UseServerSidePrepare=1
LowerCaseIdentifier=0
Debug=0
CommLog=0
INI
}

case "${1:?usage}" in
  driver)
    if odbcinst -q -d -n "PostgreSQL UNICODE" 2>/dev/null | grep -q '^Driver='; then exit 0; fi
    tmp=$(mktemp); driver_block >"$tmp"
    SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
    $SUDO odbcinst -i -d -f "$tmp" >/dev/null; rm -f "$tmp"
    ;;
  inidir)
    dir=${2:?dir}; port=${3:?port}; db=${4:?db}
    mkdir -p "$dir"
    driver_block >"$dir/odbcinst.ini"
    : >"$dir/odbc.ini"
    for n in ${DSN_NAMES:-plenor_erp_dev}; do dsn_block "$n" "$port" "$db" >>"$dir/odbc.ini"; echo >>"$dir/odbc.ini"; done
    ;;
esac
