#!/usr/bin/env bash
# Installs every Debian package the build, the client, the tests and the screenshots need.
# Idempotent: packages already present are skipped; uses sudo when not root.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc libgl-dev qt6-translations-l10n
  unixodbc unixodbc-dev odbc-postgresql
  postgresql postgresql-client libpq-dev
  libxlsxwriter-dev
  xvfb xauth x11-utils xdotool x11-apps imagemagick fonts-dejavu-core
  xdg-utils unzip poppler-utils
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""; [ "$(id -u)" = 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# another package manager at work (unattended upgrades on a fresh machine): wait for it
lock=(-o DPkg::Lock::Timeout=900)
$SUDO apt-get "${lock[@]}" update -q
$SUDO apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
