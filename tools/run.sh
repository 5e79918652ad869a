#!/usr/bin/env bash
# The main job: sets up, builds and starts what runs so far. Today that is the development
# host: one board control created through COM and laid out with the demo layout.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
if [ -x "$root/build/game/devhost" ]; then
  exec "$root/build/game/devhost" "$@"
fi
exec "$root/build/game/Torvane" "$@"
