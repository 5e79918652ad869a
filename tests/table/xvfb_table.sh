#!/usr/bin/env bash
# The main job in a real X display: Xvfb through xvfb-run, input injected with xdotool.
#   xvfb_table.sh <build folder>
# Checks that the table window appears maximised, that a click on the setup strip ("帮助")
# reaches the help command (the address arrives at the URL opener) and a click on the close
# title button reaches the frame (the leave dialog appears; it is cancelled), and that the
# display's picture has the layout of the headless snapshot. Exit 77 (skipped) with a message
# only where no X server can be started.
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
game="$build/game"
here=$(cd "$(dirname "$0")" && pwd)

if [ "${XVFB_TABLE_INNER:-}" != "1" ]; then
  source "$here/../../tools/xvfb_screen.sh"
  if missing=$(xvfb_missing_tool); then
    echo "xvfb_table: skipped: $missing is not installed (tools/setup.sh installs it)"
    exit 77
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-xvfb-XXXXXX")
  export XVFB_WORK="$work"
  XVFB_TABLE_INNER=1 xvfb_screen "$work" bash "$0" "$build"
  rc=$?
  if [ $rc -eq 77 ]; then exit 77; fi
  rm -rf "$work"
  exit $rc
fi

# ---- Inside the X session ------------------------------------------------------------------
work="$XVFB_WORK"
if ! xdotool getmouselocation >/dev/null 2>&1; then
  echo "xvfb_table: skipped: the X server did not start"
  exit 77
fi
export TORVANE_REGISTRY="$work/registry"
"$game/regsvr" PtbControls.so link.so Pavolet.so >/dev/null || exit 1
server_pid=""
lobby_pid=""
cleanup() {
  [ -n "$lobby_pid" ] && kill "$lobby_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT
fail() {
  echo "xvfb_table: FAILED: $*"
  exit 1
}

mkfifo "$work/server.in"
"$game/table_server" --port 0 <"$work/server.in" >"$work/server.out" 2>&1 &
server_pid=$!
exec 3>"$work/server.in"
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/server.out" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.05
done
[ -n "$port" ] || fail "the table server did not start"
sed -e "s/^port=.*/port=$port/" -e "s|^help_url=.*|help_url=http://help.example/table|" "$game/table.ini" >"$work/table.ini"
# The addresses the table opens land in a file.
cat >"$work/opener.sh" <<OPENER
#!/usr/bin/env bash
echo "\$1" >>"$work/opened.txt"
OPENER
chmod +x "$work/opener.sh"
export TORVANE_URL_OPENER="$work/opener.sh"

# The headless snapshot of the same table first (no display for that run); the table is let
# go once its first snapshot is there (a slow machine or a sanitizer build takes longer).
mkfifo "$work/headless.in"
env -u DISPLAY TORVANE_SNAPSHOT="$work/headless.png" \
  "$game/lobby" --table "$work/table.ini" <"$work/headless.in" >"$work/headless.out" 2>&1 &
lobby_pid=$!
exec 5>"$work/headless.in"
# The first snapshot is written as the table is shown, before its parts have painted: the
# second one (five seconds later) is the table as it stands.
for _ in $(seq 1 600); do [ -f "$work/headless.png" ] && break; sleep 0.1; done
rm -f "$work/headless.png"
for _ in $(seq 1 600); do [ -f "$work/headless.png" ] && break; sleep 0.1; done
sleep 0.5  # the file is complete
echo stop >&5
exec 5>&-
wait "$lobby_pid" 2>/dev/null
lobby_pid=""
[ -f "$work/headless.png" ] || fail "no headless snapshot"

mkfifo "$work/lobby.in"
"$game/lobby" --table "$work/table.ini" --wait <"$work/lobby.in" >"$work/lobby.out" 2>"$work/lobby.err" &
lobby_pid=$!
exec 4>"$work/lobby.in"

win=""
for _ in $(seq 1 600); do
  win=$(xdotool search --onlyvisible --name '^Torvane$' 2>/dev/null | head -n 1)
  [ -n "$win" ] && break
  sleep 0.1
done
[ -n "$win" ] || fail "the table window did not appear"
geometry=$(xdotool getwindowgeometry "$win")
echo "$geometry"
echo "$geometry" | grep -q "Position: 0,0" || fail "the window is not at the screen's corner"
echo "$geometry" | grep -q "Geometry: 1024x768" || fail "the window is not maximised"
sleep 6  # the table logs in and paints (a sanitizer build is slow)

# The display's picture against the headless snapshot.
cp "$work/Xvfb_screen0" "$work/screen.xwd"
"$build/tests/compare_screen" "$work/screen.xwd" "$work/headless.png" || fail "the display's layout differs"

# The setup strip's first cell, "帮助": 2 x 2 cells of 66 x 22 from (838, 32).
xdotool mousemove 860 43 click 1
for _ in $(seq 1 200); do [ -s "$work/opened.txt" ] && break; sleep 0.1; done
grep -q "http://help.example/table" "$work/opened.txt" 2>/dev/null || fail "the help click did not reach the table"

# The close title button (third cell of 26 x 20 from (934, 4)): the leave dialog comes up.
before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
xdotool mousemove 999 14 click 1
after=$before
for _ in $(seq 1 200); do
  after=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
  [ "$after" -gt "$before" ] && break
  sleep 0.1
done
[ "$after" -gt "$before" ] || fail "the close button did not bring up the leave dialog"
echo "xvfb_table: the table window is maximised, both clicks reached their handlers, the layout matches"
echo stop >&4
exit 0
