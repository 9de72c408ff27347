#!/bin/sh
# Runs the game from a build tree on the demo data the build wrote into
# <build>/data; without a display it runs headless. Extra arguments go to the
# game (for example -data <folder> for the original data). Then the level view
# shows the demo level.
set -e
dir="$1"; shift
if [ ! -x "$dir/game/drovak" ] || [ ! -d "$dir/data" ]; then
  echo "run-game.sh: $dir has no game or no demo data; build it first (make run)" >&2
  exit 1
fi
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  export SDL_VIDEODRIVER=offscreen DROVAK_HEADLESS=1
fi
# The first -data wins in the game, so a folder given here replaces the demo.
for arg in "$@"; do
  case "$arg" in -[dD][aA][tT][aA]) exec "$dir/game/drovak" "$@" ;; esac
done
"$dir/game/drovak" -data "$dir/data" "$@"
# Until the game draws, the level view shows the demo level: a window that
# circles it for a few seconds, or headless a few frames into demo-frame.png.
if [ -x "$dir/tools/levelview/drovak-levelview" ]; then
  exec "$dir/tools/levelview/drovak-levelview" "$dir/data" "$(dirname "$dir")/demo-frame.png"
fi
