#!/bin/sh
# Runs the game from a build tree on the demo data the build wrote into
# <build>/data, with the configuration folder <build>/config; without a display
# it runs headless. Its "autoexec.gm" holds "Quit" unless one is there already,
# so the game starts up, reads its command file and shuts down (exit code 0).
# Extra arguments go to the game. Then the level view shows the demo level.
set -e
dir="$1"; shift
if [ ! -x "$dir/game/drovak" ] || [ ! -d "$dir/data" ]; then
  echo "run-game.sh: $dir has no game or no demo data; build it first (make run)" >&2
  exit 1
fi
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  export SDL_VIDEODRIVER=offscreen DROVAK_HEADLESS=1
fi
config="$dir/config"
mkdir -p "$config"
[ -f "$config/autoexec.gm" ] || printf 'Quit\n' > "$config/autoexec.gm"
if "$dir/game/drovak" -ini "$config" "$@"; then
  echo "run-game.sh: the game started up and ended cleanly; its log is $config/game_dbg.log"
else
  rc=$?
  echo "run-game.sh: the game ended with code $rc; see $config/game_dbg.log" >&2
  exit "$rc"
fi
# Until the game draws, the level view shows the demo level: a window that
# circles it for a few seconds, or headless a few frames into demo-frame.png.
if [ -x "$dir/tools/levelview/drovak-levelview" ]; then
  exec "$dir/tools/levelview/drovak-levelview" "$dir/data" "$(dirname "$dir")/demo-frame.png"
fi
