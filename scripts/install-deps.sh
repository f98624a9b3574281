#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Quiet and idempotent: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  libgtest-dev libgmock-dev googletest
  clang libclang-rt-14-dev
  libwxgtk3.2-dev libgtk-3-dev libx11-dev libxtst-dev wx3.2-i18n
  libxml2-dev libxml2-utils
  libminizip-dev zlib1g-dev
  libxlsxwriter-dev libfreexl-dev
  unixodbc-dev libsqliteodbc sqlite3 odbc-mariadb tdsodbc
  mariadb-server mariadb-client
  libcurl4-openssl-dev libglib2.0-dev
  libopenjp2-7-dev libmng-dev
  xdg-utils xvfb xauth imagemagick openbox
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
