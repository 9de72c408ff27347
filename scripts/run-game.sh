#!/bin/sh
# Runs the game from a build tree on the demo data the build wrote into
# <build>/data, with the configuration folder <build>/config; without a display
# it runs headless. Without extra arguments it races the demo race map: with a
# display the player drives (closing the window ends it); headless a scripted
# race of a few seconds ends by itself and leaves its last frame in
# race-frame.png beside the build tree. Extra arguments go to the game instead.
# Then the level view shows the demo level.
set -e
# The demo race map.
demo_map=beach.qv
# Long enough to be under way, short of the wall ahead (about 24 m away).
demo_seconds=3
dir="$1"; shift
if [ ! -x "$dir/apps/drovak/drovak" ] || [ ! -d "$dir/data" ]; then
  echo "run-game.sh: $dir has no game or no demo data; build it first (make run)" >&2
  exit 1
fi
headless=""
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  export SDL_VIDEODRIVER=offscreen DROVAK_HEADLESS=1
  headless=1
fi
config="$dir/config"
mkdir -p "$config"
frame="$(dirname "$dir")/race-frame.png"
shot=""
if [ $# -eq 0 ]; then
  # The race needs a command file that does not quit (earlier runs left "Quit").
  if [ "$(cat "$config/autoexec.gm" 2>/dev/null)" = "Quit" ]; then : > "$config/autoexec.gm"; fi
  set -- -dev -map "$demo_map"
  if [ -n "$headless" ]; then
    rm -f "$frame"
    shot=1
    set -- "$@" -drive "$demo_seconds" -shot "$frame"
  fi
fi
[ -f "$config/autoexec.gm" ] || : > "$config/autoexec.gm"
if "$dir/apps/drovak/drovak" -ini "$config" "$@"; then
  echo "run-game.sh: the game started up and ended cleanly; its log is $config/game_dbg.log"
else
  rc=$?
  echo "run-game.sh: the game ended with code $rc; see $config/game_dbg.log" >&2
  exit "$rc"
fi
if [ -n "$shot" ]; then
  if [ ! -f "$frame" ]; then
    echo "run-game.sh: the race left no frame in $frame; see $config/game_dbg.log" >&2
    exit 1
  fi
  echo "run-game.sh: the race's last frame is in $frame"
fi
# Until the game shows its menus, the level view shows the demo level: a
# window that circles it for a few seconds, or headless a few frames into
# demo-frame.png.
if [ -x "$dir/tools/levelview/drovak-levelview" ]; then
  exec "$dir/tools/levelview/drovak-levelview" "$dir/data" "$(dirname "$dir")/demo-frame.png"
fi
