#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and benchmarking
# need. Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev
  # application framework
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  # PDF engine and codecs
  libqpdf-dev qpdf libjemalloc-dev libtiff-dev libjpeg-dev libpng-dev libgif-dev libopenjp2-7-dev zlib1g-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libexpat1-dev fonts-dejavu-core fonts-liberation2
  fonts-droid-fallback
  # settings files and protected passwords
  libhivex-dev libhivex-bin libsodium-dev
  # file-manager extension
  libglib2.0-dev libnautilus-extension-dev libcaja-extension-dev libnemo-extension-dev libthunarx-3-dev
  # tests and their oracles
  googletest libgtest-dev libgmock-dev poppler-utils xvfb xauth x11-utils
  # benchmark peers and measurement
  img2pdf libtiff-tools time
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi

echo "install-deps: installing ${missing[*]}"
# Refresh the package lists only when they are missing or older than a day.
lists=/var/lib/apt/lists
if [ -z "$(find "$lists" -maxdepth 1 -name '*_Packages' -mmin -1440 2>/dev/null | head -n 1)" ]; then
  $sudo apt-get update -qq
fi
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
