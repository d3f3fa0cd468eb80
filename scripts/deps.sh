#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed, so a second run costs a dpkg query.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-declarative-dev qt6-declarative-private-dev qt6-svg-dev libgl-dev
  libcairo2-dev libpango1.0-dev libfontconfig-dev libglib2.0-dev libicu-dev
  libxml2-dev libxml2-utils zlib1g-dev libzip-dev libxkbcommon-dev libxcb1-dev
  lib2geom-dev libboost-dev libgraphviz-dev graphviz libuchardet-dev libpoppler-private-dev
  libpng-dev libjpeg62-turbo-dev libtiff-dev libgif-dev
  libqpdf-dev libpoppler-glib-dev poppler-utils
  libenchant-2-dev hunspell-en-us
  libgtest-dev libgmock-dev libbenchmark-dev libplist-utils
  fonts-urw-base35 fonts-liberation fonts-dejavu
  xvfb xauth x11-utils imagemagick xdg-utils xdotool openbox xclip
  desktop-file-utils appstream shared-mime-info libfile-mimeinfo-perl libglib2.0-bin
  librsvg2-bin dpkg-dev file zip
  libgsf-bin libvisio-tools libvisio-dev librevenge-dev libemf2svg-dev libwmf-dev librsvg2-dev
  qpdf ghostscript cups-client cups-daemon libreoffice-draw-nogui
  at-spi2-core gir1.2-atspi-2.0 python3-pyatspi python3-xlib python3-gi dbus-daemon gdb
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
