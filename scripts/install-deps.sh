#!/usr/bin/env bash
# Installs the Debian 12 packages Tumblora needs, and only those that are missing.
#   install-deps.sh --run    what building the program and playing need (scripts/run.sh)
#   install-deps.sh          that, and everything the tests, the sanitizer and fuzzing builds and the
#                            package checks need (scripts/test.sh)
#   install-deps.sh --missing  installs nothing: prints which of that whole list are not installed
# Safe to run again: packages already present are left alone.
set -euo pipefail

# Building the program and playing.
RUN_PACKAGES=(
  g++ cmake pkgconf ninja-build
  qt6-base-dev libgl-dev libopenal-dev libpulse-dev libvorbis-dev libpng-dev libpcre2-dev zlib1g-dev
  libx11-dev libxcb1-dev
  # loaded at run time: the X11 platform plugin, the banner's face, audio
  qt6-qpa-plugins libqt6gui6 fonts-dejavu-core libopenal1
)

TEST_PACKAGES=(
  libgtest-dev libgmock-dev python3
  # a real X server, real window managers and tools that drive them
  xvfb xauth openbox xdotool x11-utils x11-xserver-utils wmctrl imagemagick libxtst-dev
  libxdamage-dev
  mutter kwin-x11 kwin-style-breeze xfwm4 i3-wm icewm fluxbox xwayland kwin-wayland
  # real sound servers, and a clock the tests can set
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber faketime
  # a private D-Bus session with the accessibility bus, its client library, a real screen reader
  dbus-daemon dbus-bin at-spi2-core python3-gi gir1.2-atspi-2.0 orca
  # fuzzing and sanitizers
  clang libclang-rt-14-dev
  # install checks, Wayland without XWayland (and a compositor to test it), man -l
  desktop-file-utils appstream file man-db qt6-wayland weston
  # the Debian package: building it, checking it, comparing two builds, its installed-package test
  build-essential dpkg-dev debhelper lintian diffoscope-minimal autopkgtest
)

case "${1:-}" in
  --run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
  "" | --missing) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *) echo "usage: $0 [--run | --missing]" >&2; exit 2 ;;
esac

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ "${1:-}" = --missing ]; then
  echo "${missing[*]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

# sudo resets the environment: the setting goes through it on the command line.
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)
echo "Installing ${#missing[@]} missing packages (and what they need): ${missing[*]}"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
