#!/usr/bin/env bash
# The demo site configuration of this installation.
#   siteconf.sh FILE PORT
# Writes FILE from scripts/demo-site.ini when it does not exist (readable by its owner only, with
# the embedded server's PORT). In a new file and in one an earlier version wrote, every password
# that is empty or was ever published with the repository becomes a random one made here, so no
# other account of the machine logs in with what it can read in the repository. The run command
# shows the logins and their passwords.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
conf=${1:?site configuration file}; port=${2:?port}

# what earlier versions of scripts/demo-site.ini handed out
published=" plenorx director1 otk1 buh1 master1 sklad1 "

if [ ! -f "$conf" ]; then
  mkdir -p "$(dirname "$conf")"
  # it holds passwords: unreadable by others from its first byte
  (umask 077; sed "s/^port=.*/port=$port/" "$here/demo-site.ini" >"$conf")
  echo "Demo site configuration written to $conf"
fi

random_pw() { head -c 15 /dev/urandom | base64 | tr -d '/+=' | cut -c1-16; }

tmp=$(umask 077; mktemp "$conf.XXXXXX")
changed=0
section=""
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    \[*\]) section=$line ;;
    *=*)
      key=${line%%=*}; value=${line#*=}
      if { [ "$section" = "[database]" ] && [ "$key" = sys_password ]; } \
         || { [ "$section" = "[demo]" ] && [[ "$key" != \;* ]]; }; then
        if [ -z "$value" ] || [[ "$published" == *" $value "* ]]; then
          line="$key=$(random_pw)"
          changed=$((changed + 1))
        fi
      fi
      ;;
  esac
  printf '%s\n' "$line"
done <"$conf" >"$tmp"
if [ "$changed" -gt 0 ]; then
  chmod --reference="$conf" "$tmp" 2>/dev/null || true
  mv "$tmp" "$conf"
  echo "siteconf: $changed password(s) in $conf made for this installation"
else
  rm -f "$tmp"
fi
