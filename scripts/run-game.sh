#!/bin/sh
# Runs the game from a build tree; without a display it runs headless.
set -e
dir="$1"; shift
if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  export SDL_VIDEODRIVER=offscreen DROVAK_HEADLESS=1
fi
exec "$dir/game/drovak" "$@"
