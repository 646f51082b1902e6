#!/usr/bin/env bash
# Installs every Debian 12 package that building and testing need; with
# --bench also the benchmarks' peers and measuring tools (scripts/bench.sh
# asks for them; CI does not run benchmarks). Idempotent: when everything
# is present it only checks and returns.
# Usage: install-deps.sh [--bench]
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld
  # application framework
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  # PDF engine and codecs
  libqpdf-dev qpdf libjemalloc-dev libtiff-dev libjpeg-dev libpng-dev libgif-dev libopenjp2-7-dev zlib1g-dev
  libfreetype-dev libharfbuzz-dev libfontconfig-dev libexpat1-dev fonts-dejavu-core fonts-liberation2
  # the colour engine PDF readers use, which judges embedded colour profiles
  liblcms2-dev
  fonts-droid-fallback
  # OpenType fonts with CFF outlines (Nimbus Sans), embedded as CIDFontType0
  fonts-urw-base35
  # settings files and protected passwords
  libhivex-dev libhivex-bin libsodium-dev
  # file-manager extension
  libglib2.0-dev libnautilus-extension-dev libcaja-extension-dev libnemo-extension-dev libthunarx-3-dev
  # tests and their oracles
  googletest libgtest-dev libgmock-dev poppler-utils xvfb xauth x11-utils xdotool
  # the other mainstream readers that render tests ask beside poppler
  mupdf-tools ghostscript
  # openjpeg's own encoder and decoder: JPEG 2000 fixtures and their pictures
  libopenjp2-tools
  # a decimal-comma locale and a linguistic collation for the locale tests
  locales
)
if [ "${1:-}" = "--bench" ]; then
  # benchmark peers (img2pdf, tiff2pdf, qpdf, pdfinfo, pdfunite) and measurement
  packages+=(img2pdf libtiff-tools qpdf poppler-utils time util-linux gdb)
  # the GUI stall bench's key probe (an X client) and the window manager its window runs under
  packages+=(libx11-dev libxtst-dev openbox)
fi

# The locales the tests switch to; they fail when one is missing.
locales=(de_DE.UTF-8 en_US.UTF-8)

# One dpkg-query call for every package: a call per package took a minute
# and more on a loaded machine, where one call for all takes a second or two.
# It names every package it knows with its state ("installed", or another
# for one removed but configured) and fails for a package it never heard of;
# whatever is not named as installed is missing.
installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "${packages[@]}" 2>/dev/null || true)"
missing=()
for package in "${packages[@]}"; do
  [[ $installed == *" $package=installed "* ]] || missing+=("$package")
done
# "locale -a" spells de_DE.UTF-8 as de_DE.utf8.
installed_locales=$(locale -a 2>/dev/null || true)
missing_locales=()
for name in "${locales[@]}"; do
  spelled="${name%.UTF-8}.utf8"
  grep -qx "$spelled" <<<"$installed_locales" || missing_locales+=("$name")
done
[ ${#missing[@]} -eq 0 ] && [ ${#missing_locales[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "install-deps: run as root or install sudo" >&2; exit 1; }
  sudo="sudo"
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  # Refresh the package lists only when they are missing or older than a day.
  lists=/var/lib/apt/lists
  if [ -z "$(find "$lists" -maxdepth 1 -name '*_Packages' -mmin -1440 2>/dev/null | head -n 1)" ]; then
    $sudo apt-get update -qq
  fi
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

for name in "${missing_locales[@]}"; do
  echo "install-deps: generating the locale $name"
  # Into the system's locale archive, where setlocale() finds it.
  $sudo localedef -i "${name%%.*}" -c -f UTF-8 -A /usr/share/locale/locale.alias "$name"
done
