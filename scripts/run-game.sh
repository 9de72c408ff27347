#!/bin/sh
# Runs the game from a build tree on the demo data the build wrote into
# <build>/data, with the configuration folder <build>/config; without a display
# it runs headless. The configuration folder's command file gets the demo
# data's "TrackMP" lines (after its own lines) when it has none, so the music
# is heard. Without extra arguments it first starts the game as a player
# does (no developer mode): the intro's two parts play (Esc skips a part),
# then the main menu shows with its music: with a display the player goes
# on with its back button (Quit, or Esc) and the quit question's yes (which
# end that run); headless the run ends by itself a few seconds after the
# start-up and leaves its last frame in menu-frame.png beside the build tree.
# Then it races the demo race map in developer mode: with a display the
# player drives (closing the window ends it); headless a scripted race of a
# few seconds ends by itself and leaves its last frame in race-frame.png.
# Extra arguments go to the game instead of both runs. Then the level view
# shows the demo level.
set -e
# The demo race map.
demo_map=beach.qv
# Long enough to be under way, short of the wall ahead (about 24 m away).
demo_seconds=3
# The first screen's fade-in and a few of its sweeps.
menu_seconds=3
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
# A new configuration folder starts with the settings of a first start,
# which name the profile that start makes: the menus open on it.
if [ ! -f "$config/Drovak.vek" ] && [ -f "$dir/data/DemoUser.vek" ]; then
  cp "$dir/data/DemoUser.vek" "$config/Drovak.vek"
fi
frame="$(dirname "$dir")/race-frame.png"
menu_frame="$(dirname "$dir")/menu-frame.png"
shot=""
label="as asked"
# run <what> <arguments>: the game with the configuration folder; stops the
# script on a failure.
run() {
  what="$1"; shift
  if "$dir/apps/drovak/drovak" -ini "$config" "$@"; then
    echo "run-game.sh: the game ($what) started up and ended cleanly; its log is $config/game_dbg.log"
  else
    rc=$?
    echo "run-game.sh: the game ($what) ended with code $rc; see $config/game_dbg.log" >&2
    exit "$rc"
  fi
}
autoexec="$config/autoexec.gm"
if [ $# -eq 0 ]; then
  # The runs need a command file that does not quit (earlier runs left "Quit").
  if [ "$(cat "$autoexec" 2>/dev/null)" = "Quit" ]; then : > "$autoexec"; fi
fi
[ -f "$autoexec" ] || : > "$autoexec"
# The music's tracks are registered by "TrackMP" lines; a command file
# without any gets the demo data's after its own lines (written to a
# temporary name, then renamed).
demo_autoexec="$dir/data/autoexec.gm"
if [ -f "$demo_autoexec" ] && ! grep -qi '^[[:space:]]*TrackMP[[:space:]]' "$autoexec"; then
  {
    cat "$autoexec"
    if [ -s "$autoexec" ] && [ -n "$(tail -c 1 "$autoexec")" ]; then echo; fi
    cat "$demo_autoexec"
  } > "$autoexec.tmp"
  mv "$autoexec.tmp" "$autoexec"
  echo "run-game.sh: the demo data's music lines (TrackMP) were added to $autoexec"
fi
if [ $# -eq 0 ]; then
  if [ -n "$headless" ]; then
    rm -f "$menu_frame"
    # Without a display -drive and -shot end a player's start too; the
    # seconds run from the start-up's end, after the intro.
    run "first screen" -drive "$menu_seconds" -shot "$menu_frame"
    if [ ! -f "$menu_frame" ]; then
      echo "run-game.sh: the first screen left no frame in $menu_frame; see $config/game_dbg.log" >&2
      exit 1
    fi
    echo "run-game.sh: the first screen's last frame is in $menu_frame"
  else
    echo "run-game.sh: the intro (Esc skips a part), then the main menu with its music; its Quit button (or Esc), then Yes, goes on to the race"
    run "first screen"
  fi
  set -- -dev -map "$demo_map"
  label="race"
  if [ -n "$headless" ]; then
    rm -f "$frame"
    shot=1
    set -- "$@" -drive "$demo_seconds" -shot "$frame"
  fi
fi
run "$label" "$@"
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
