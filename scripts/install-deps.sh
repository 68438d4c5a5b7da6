#!/usr/bin/env bash
# Installs from Debian's archive what a make target needs, by named group:
#   scripts/install-deps.sh GROUP...      e.g. `run`, `test`; no group: every group
#   scripts/install-deps.sh --list GROUP  prints the group's packages, one a line
# As root it installs what is missing; otherwise it prints the line to run and stops.
set -euo pipefail

# One group a line: its packages, and `@other` for the whole of another group. `make run` takes
# `run` alone, so the Windows toolchain and Wine (about 1 GB) come only with `windows` and
# `test`.
declare -A groups=(
  # Configuring and building anything.
  [build]="cmake ninja-build g++ make pkg-config"
  # The Linux program's libraries.
  [program]="@build qt6-base-dev qt6-base-dev-tools libgl-dev"
  # The Linux program, built and run: under Xvfb with a screenshot when there is no display.
  [run]="@program xvfb x11-utils imagemagick fonts-dejavu-core"
  # The Linux program with its suites (`make build`).
  [suites]="@run libgtest-dev libgmock-dev libx11-dev libxtst-dev"
  # The Windows program, its cross-built suites and its installer, signed when a key is given
  # (osslsigncode; OpenSSL's pkcs11 engine, through which it reaches a key on a token).
  [windows]="@build g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 googletest wixl msitools
    osslsigncode libengine-pkcs11-openssl"
  # The page (`make web`): Debian's Emscripten and the node it runs on with its parser
  # (node-acorn), GoogleTest's sources for the WebAssembly suites built beside the site, and
  # Python to serve the site (`make serve-web`).
  [web]="@build emscripten nodejs node-acorn binaryen googletest python3"
  # Making the icon's sizes from its design (scripts/make-icons.sh); their results are
  # committed, so no build needs these.
  [icons]="librsvg2-bin icoutils python3"
  # Everything `make test` and `make test-sanitize` run: the suites, the packaging checks, the
  # Windows program under Wine, the screen-reader check (Orca on its own accessibility bus) and
  # the dark desktop palette the end-to-end run starts under (qt6ct), a Wayland compositor, what
  # checks the icons (xmllint, rsvg-convert), a catalogue's compose, the signing checks'
  # throwaway certificates and time-stamping service (openssl, python3) and software token
  # (softhsm2), and the page in headless Chromium driven from Python.
  [test]="@suites @windows @package @web chromium python3-websocket xauth xdotool desktop-file-utils appstream appstream-compose
    lintian wine64 orca at-spi2-core dbus python3 weston qt6-wayland qt6ct libxml2-utils
    librsvg2-bin openssl softhsm2"
  # The benchmarks: the Linux program and its peer, then the Windows program and its GDI peer
  # under Wine (its peer check is a GoogleTest), then the page in headless Chromium.
  [bench]="@suites @windows @web libbenchmark-dev wine64 chromium python3-websocket"
  # The Debian package (CPack's shlibdeps needs dpkg-dev and file).
  [package]="@program dpkg-dev file"
  # `make format` and `make check-format`.
  [format]="clang-format"
  # `make lint`: cppcheck, and clang-tidy on the compile commands of the Linux build with its
  # suites, of the Windows cross build and of the browser build (configured, not built).
  [lint]="@format @suites @windows @web clang-tidy cppcheck"
)

# Appends the packages of group $1, and of the groups it names, to `packages`.
expand() {
  local item
  [ -n "${groups[$1]+set}" ] || {
    echo "install-deps.sh: no group \"$1\" (groups: ${!groups[*]})" >&2
    exit 2
  }
  for item in ${groups[$1]}; do
    if [[ $item == @* ]]; then expand "${item#@}"; else packages+=("$item"); fi
  done
}

list=false
if [ "${1:-}" = "--list" ]; then
  list=true
  shift
fi
[ $# -gt 0 ] || set -- "${!groups[@]}"
packages=()
for group in "$@"; do expand "$group"; done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)
if $list; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "${packages[@]}" 2>/dev/null |
  awk '$1 == "ii" { print $2 }' | sed 's/:.*//' || true)
missing=()
for p in "${packages[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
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
