#!/usr/bin/env bash
# The main job: sets up, builds, registers the table client and the control modules in the
# per-user registry, starts the table-server stand-in with the default table's computer
# players and has the lobby stand-in start the table client as a local server and open the
# default table (build/game/table.ini, from assets/resources/table.ini) against that server.
#
#   tools/run.sh [lobby options...]   the table; the server and the lobby end when it goes
#   tools/run.sh --board [options...] the development host: one board control with the demo layout
#
# With a display the table window appears maximised; close it (or type "stop") to end. Without
# one the table runs headless for TORVANE_RUN_SECONDS (20 by default) and writes a picture of
# the whole table window, build/game/snapshots/table.png, every five seconds; then, where
# xvfb-run and xdotool are installed, one hand is played by mouse clicks in an Xvfb display
# (tools/play_hand.sh, the driver of the display test) and its pictures are written to
# build/game/snapshots/hand_before.png, hand_during.png and hand_after.png.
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

work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-run-XXXXXX")
server_pid=""
lobby_pid=""
cleanup() {
  # Only the processes this script started, by their ids.
  [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT INT TERM

# The server on a port of the system's choosing; the table description points at it.
mkfifo "$work/server.in"
"$game/table_server" --port 0 --table "$game/table.ini" <"$work/server.in" >"$work/server.out" 2>&1 &
server_pid=$!
exec 3>"$work/server.in"  # keeps the server's input open while it runs
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/server.out" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.05
done
if [ -z "$port" ]; then
  echo "run.sh: the table server did not start" >&2
  cat "$work/server.out" >&2
  exit 1
fi
# Only the [server] section's port: the proxy has a port of its own.
awk -v port="$port" '/^\[/ { section = $0 } section == "[server]" && /^port=/ { $0 = "port=" port } { print }' \
  "$game/table.ini" >"$work/table.ini"
echo "run.sh: table server on 127.0.0.1:$port (pid $server_pid)"

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$game/lobby" --table "$work/table.ini" --wait "$@" &
  lobby_pid=$!
  wait "$lobby_pid" || true
else
  seconds=${TORVANE_RUN_SECONDS:-20}
  export TORVANE_SNAPSHOT="${TORVANE_SNAPSHOT:-$game/snapshots/table.png}"
  (sleep "$seconds"; echo stop) | "$game/lobby" --table "$work/table.ini" "$@" &
  lobby_pid=$!
  wait "$lobby_pid" || true
  echo "run.sh: no display; the table window is in $TORVANE_SNAPSHOT"
fi
lobby_pid=""
echo "run.sh: the table went; what the server saw:"
grep -E "^(open|recv|sent|closed)" "$work/server.out" | head -n 20 || true

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  source "$root/tools/xvfb_screen.sh"
  if missing=$(xvfb_missing_tool); then
    echo "run.sh: $missing is not installed: no hand is played in a display"
    exit 0
  fi
  # The hand has a server and a lobby of its own.
  kill "$server_pid" 2>/dev/null || true
  wait "$server_pid" 2>/dev/null || true
  server_pid=""
  mkdir -p "$work/hand"
  echo "run.sh: one hand in an Xvfb display"
  xvfb_screen "$work/hand" bash "$root/tools/play_hand.sh" "$game" "$root/build/tests/screen_tool" "$work/hand/Xvfb_screen0" \
    "$game/snapshots" "$work/hand/files"
fi
