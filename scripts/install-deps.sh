#!/usr/bin/env bash
# Installs what building, running and testing Velometra needs from Debian's archive.
# As root it installs what is missing; otherwise it prints the line to run and stops.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libxtst-dev xvfb xauth x11-utils xdotool imagemagick fonts-dejavu-core
  desktop-file-utils appstream binutils-mingw-w64-x86-64 dpkg-dev lintian
  g++-mingw-w64-x86-64-posix googletest wine64 wixl msitools
  orca at-spi2-core dbus python3
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Velometra needs these Debian packages:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
