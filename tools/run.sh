#!/usr/bin/env bash
# The main job: sets up, builds, registers the table client and the control modules in the
# per-user registry and has the lobby stand-in start it as a local server and open the
# default table (build/game/table.ini, from assets/resources/table.ini).
#
#   tools/run.sh [lobby options...]   the lobby (see tools/lobby/README.md); type "stop" or end
#                                     the input to let the table go
#   tools/run.sh --board [options...] the development host: one board control with the demo layout
#
# Until the table window exists the table client has nothing to show: it ends about a second
# after the lobby lets it go. The lobby's --wait keeps the table until its own process ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/tools/setup.sh"
bash "$root/tools/build.sh" "$root/build"
game="$root/build/game"
if [ "${1:-}" = "--board" ]; then
  shift
  exec "$game/devhost" "$@"
fi
"$game/Torvane" -RegServer
"$game/regsvr" PtbControls.so link.so Pavolet.so
exec "$game/lobby" --table "$game/table.ini" "$@"
