#!/bin/sh
# Runs the game from a build tree on the demo data the build wrote into
# <build>/data, with the configuration folder <build>/config; without a display
# it runs headless. The configuration folder's command file gets the demo
# data's "TrackMP" lines (after its own lines) when it has none, so the music
# is heard.
#
#   run-game.sh <build>               the game as a player starts it (no
#       developer mode): the intro's two parts (Esc skips a part), the main
#       menu with its music; the player races from the menus and quits from
#       them (the back button, or Esc, then yes). Headless the same road is
#       walked by a scripted keyboard: the main menu, Single race, its Race
#       button, a few seconds of racing with the throttle held; it leaves the
#       menu's frame in menu-frame.png and the race's in race-frame.png beside
#       the build tree.
#   run-game.sh <build> --dev         the developer race of the demo race map
#       (-dev -map beach.qv): with a display the player drives (closing the
#       window ends it); headless a scripted race of a few seconds leaves its
#       last frame in dev-race-frame.png beside the build tree.
#   run-game.sh <build> --level-view  the level view of the demo level: a
#       window that circles it for a few seconds, or headless a few frames
#       into demo-frame.png beside the build tree.
#   run-game.sh <build> --setup       the setup program's launcher
#       (dksetup -startup) on the same configuration folder; its Play button
#       starts the game as above, without a display pressed by script, and
#       the game it started is ended once its log shows it running.
#   run-game.sh <build> <arguments>   the game with these arguments.
set -e
# The demo race map of the developer race.
demo_map=beach.qv
# Seconds of the scripted races: under way, short of the first wall.
race_seconds=2
demo_seconds=3
# The first screen's fade-in and a few of its sweeps; the single-race
# screen's fade-in.
menu_seconds=3
screen_seconds=2
# Seconds after the race map is up (during the countdown) when the player
# presses the screenshot key.
shot_seconds=3
# The player's road on the scripted keyboard: Tab three times from the main
# menu's first button to Single race, Enter; the single-race screen opens
# with its Race button focused, Enter; in the race F7, the screenshot key.
# The menu's frame is saved first.
player_keys() {
  echo "$menu_seconds shot=$1 tab tab tab enter $screen_seconds enter $shot_seconds f7"
}
# The screenshots in the configuration folder, one name a line.
shots() {
  ls "$config/Screenshots" 2>/dev/null | grep '^Shot[0-9]*\.tga$' | sort
}
dir="$1"; shift
if [ ! -x "$dir/apps/drovak/drovak" ] || [ ! -d "$dir/data" ]; then
  echo "run-game.sh: $dir has no game or no demo data; build it first (make run)" >&2
  exit 1
fi
beside="$(dirname "$dir")"
what=player
case "$1" in
  --dev) what=dev; shift ;;
  --level-view) what=levelview; shift ;;
  --setup) what=setup; shift ;;
  "") ;;
  *) what=asked ;;
esac
headless=""
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  export SDL_VIDEODRIVER=offscreen DROVAK_HEADLESS=1
  headless=1
fi
if [ "$what" = levelview ]; then
  if [ ! -x "$dir/tools/levelview/drovak-levelview" ]; then
    echo "run-game.sh: $dir has no level view; build it first" >&2
    exit 1
  fi
  exec "$dir/tools/levelview/drovak-levelview" "$dir/data" "$beside/demo-frame.png"
fi
config="$dir/config"
mkdir -p "$config"
# A new configuration folder starts with the settings of a first start,
# which name the profile that start makes: the menus open on it.
if [ ! -f "$config/Drovak.vek" ] && [ -f "$dir/data/DemoUser.vek" ]; then
  cp "$dir/data/DemoUser.vek" "$config/Drovak.vek"
fi
# run <what> <arguments>: the game with the configuration folder; stops the
# script on a failure.
run() {
  label="$1"; shift
  if "$dir/apps/drovak/drovak" -ini "$config" "$@"; then
    echo "run-game.sh: the game ($label) started up and ended cleanly; its log is $config/game_dbg.log"
  else
    rc=$?
    echo "run-game.sh: the game ($label) ended with code $rc; see $config/game_dbg.log" >&2
    exit "$rc"
  fi
}
# left <file> <what>: the frame a headless run had to leave, or the script
# fails.
left() {
  if [ ! -f "$1" ]; then
    echo "run-game.sh: $2 left no frame in $1; see $config/game_dbg.log" >&2
    exit 1
  fi
  echo "run-game.sh: $2's frame is in $1"
}
autoexec="$config/autoexec.gm"
if [ "$what" != asked ]; then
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
case "$what" in
  player)
    if [ -n "$headless" ]; then
      menu_frame="$beside/menu-frame.png"
      race_frame="$beside/race-frame.png"
      rm -f "$menu_frame" "$race_frame"
      echo "run-game.sh: no display: the main menu, Single race and a scripted race of $race_seconds seconds with a screenshot (F7)"
      shots_before="$(shots)"
      run "player" -keys "$(player_keys "$menu_frame")" -drive "$race_seconds" -shot "$race_frame"
      left "$menu_frame" "the main menu"
      left "$race_frame" "the race"
      new_shot="$(shots | while read -r f; do
        printf '%s\n' "$shots_before" | grep -qx "$f" || echo "$f"
      done)"
      if [ -z "$new_shot" ]; then
        echo "run-game.sh: the screenshot key left no new file in $config/Screenshots; see $config/game_dbg.log" >&2
        exit 1
      fi
      echo "run-game.sh: the screenshot key's file is $config/Screenshots/$new_shot"
    else
      echo "run-game.sh: the intro (Esc skips a part), then the main menu: race from its screens (Multiplayer: host or join a network race); its Quit button (or Esc), then Yes, ends the game"
      run "player"
    fi
    ;;
  dev)
    if [ -n "$headless" ]; then
      frame="$beside/dev-race-frame.png"
      rm -f "$frame"
      run "developer race" -dev -map "$demo_map" -drive "$demo_seconds" -shot "$frame"
      left "$frame" "the developer race"
    else
      echo "run-game.sh: the developer race of $demo_map; closing the window ends it"
      run "developer race" -dev -map "$demo_map"
    fi
    ;;
  setup)
    setup="$dir/apps/drovak/dksetup"
    if [ ! -x "$setup" ]; then
      echo "run-game.sh: $dir has no setup program; build it first (make setup)" >&2
      exit 1
    fi
    if [ -n "$headless" ]; then
      echo "run-game.sh: no display: the launcher's Play button is pressed by script"
      rm -f "$config/game_dbg.log"
      # Into a file: the game keeps the launcher's output open while it runs.
      said="$config/dksetup-out.txt"
      DKSETUP_SCRIPT="press 1000" "$setup" -startup -ini "$config" > "$said"
      cat "$said"
      pid=$(sed -n 's/^dksetup: started the game, pid \([0-9]*\)$/\1/p' "$said")
      case "$pid" in
        ''|*[!0-9]*) echo "run-game.sh: the launcher started no game" >&2; exit 1 ;;
      esac
      waited=0
      while ! grep -qs "Drovak started" "$config/game_dbg.log" && [ "$waited" -lt 60 ]; do
        sleep 1; waited=$((waited + 1))
      done
      sleep "$menu_seconds"
      kill "$pid" 2>/dev/null || true
      waited=0
      while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 10 ]; do
        sleep 1; waited=$((waited + 1))
      done
      kill -9 "$pid" 2>/dev/null || true
      if grep -qs "Drovak started" "$config/game_dbg.log"; then
        echo "run-game.sh: the launcher started the game (pid $pid), ended after its start-up; its log is $config/game_dbg.log"
      else
        echo "run-game.sh: the game the launcher started wrote no log; see $config" >&2
        exit 1
      fi
    else
      echo "run-game.sh: the setup program's launcher: Play starts the game; Exit (or Esc) closes it"
      "$setup" -startup -ini "$config"
    fi
    ;;
  asked) run "as asked" "$@" ;;
esac
