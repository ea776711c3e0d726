#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing Tumblora needs.
# Safe to run again: packages already present are left alone.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake pkg-config ninja-build
  qt6-base-dev libgl-dev libopenal-dev libvorbis-dev libpng-dev libpcre2-dev zlib1g-dev libxcb1-dev
  libgtest-dev libgmock-dev
  # run: the X11 platform plugin, a stand-in for the banner face, audio
  qt6-qpa-plugins libqt6gui6 fonts-dejavu-core libopenal1
  # tests: a real X server, a real window manager and tools that drive them
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils wmctrl imagemagick python3 libx11-dev libxtst-dev libxdamage-dev
  faketime  # libfaketime: a frozen or stepped wall clock under the real program
  # tests: a private D-Bus session with the accessibility bus, its client library, a real screen reader
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 orca
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # install checks and packaging
  desktop-file-utils appstream dpkg-dev file lintian
  qt6-wayland man-db weston  # Wayland without XWayland (and a compositor to test it); man -l
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
