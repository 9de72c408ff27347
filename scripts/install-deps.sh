#!/bin/sh
# Installs the Debian packages the build, the tests and the platform layer use.
# A package already installed is skipped, so a second run costs nothing.
set -e
PKGS="cmake ninja-build g++ clang libclang-rt-14-dev ccache libgtest-dev \
libbenchmark-dev libsdl2-dev libepoxy-dev libegl1-mesa-dev libgl1-mesa-dri libopenal-dev \
libenet-dev libimgui-dev libavformat-dev libavcodec-dev libswscale-dev libswresample-dev \
libfreetype-dev fonts-dejavu-core libpng-dev pkg-config"
# One query for all: a package dpkg does not know is missing too (not listed).
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' $PKGS 2>/dev/null |
  awk '/ install ok installed$/ {printf "%s ", $1}')"
missing=""
for p in $PKGS; do
  case "$installed" in *" $p "*) ;; *) missing="$missing $p" ;; esac
done
[ -z "$missing" ] && exit 0
echo "installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
