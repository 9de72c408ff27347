#!/bin/sh
# Installs the Debian packages the build, the tests and the platform layer use.
# A package already installed is skipped, so a second run costs nothing.
# Runs started together (two `make` commands) take turns on a lock file and
# apt-get waits for the package manager's own lock: each up to two minutes.
set -e
PKGS="cmake ninja-build g++ clang libclang-rt-14-dev lld ccache libgtest-dev \
libbenchmark-dev libsdl2-dev libepoxy-dev libegl1-mesa-dev libgl1-mesa-dri libopenal-dev \
libenet-dev libimgui-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev \
libfreetype-dev fonts-dejavu-core libpng-dev pkg-config clang-format sox espeak-ng"
LOCK_SECONDS=120
LOCK_FILE="${TMPDIR:-/tmp}/drovak-install-deps.lock"

# The packages not installed yet; one query for all: a package dpkg does not
# know is missing too (not listed).
missing() {
  # shellcheck disable=SC2086
  installed=" $(dpkg-query -W -f='${Package} ${Status}\n' $PKGS 2>/dev/null |
    awk '/ install ok installed$/ {printf "%s ", $1}')"
  for p in $PKGS; do
    case "$installed" in *" $p "*) ;; *) printf ' %s' "$p" ;; esac
  done
}

need=$(missing)
[ -z "$need" ] && exit 0

# Another run may be installing them: wait for it, then look again. The lock
# is opened for reading, so a file another user made serves as well; without
# flock or the file, apt-get's own wait is all there is.
[ -e "$LOCK_FILE" ] || (umask 022 && : >>"$LOCK_FILE") 2>/dev/null || true
if command -v flock >/dev/null && [ -r "$LOCK_FILE" ]; then
  exec 9<"$LOCK_FILE"
  if ! flock -w "$LOCK_SECONDS" 9; then
    echo "install-deps: another install still holds $LOCK_FILE after ${LOCK_SECONDS}s" >&2
    exit 1
  fi
  need=$(missing)
  [ -z "$need" ] && exit 0
fi

echo "installing:$need"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
APT_WAIT="DPkg::Lock::Timeout=$LOCK_SECONDS"
# apt-get does not get the lock's descriptor: a service that a package starts
# must not hold the lock after this run.
$SUDO apt-get -o "$APT_WAIT" update -q 9<&-
# shellcheck disable=SC2086
DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o "$APT_WAIT" install -y -q --no-install-recommends $need 9<&-
