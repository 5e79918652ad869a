#!/usr/bin/env bash
# The main job: sets up, builds, registers the table client and the control modules in the
# per-user registry, starts the table-server stand-in with the default table's computer
# players and has the lobby stand-in start the table client as a local server and open the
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
# The table-server stand-in on the table's port plays the computer players of the table; it
# ends with the lobby (stopped by its process id). Its lines go to build/game/table_server.log.
port=$(sed -n 's/^port=//p' "$game/table.ini" | head -n 1)
"$game/table_server" --port "${port:-7100}" --table "$game/table.ini" </dev/null >"$game/table_server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
"$game/lobby" --table "$game/table.ini" "$@"
