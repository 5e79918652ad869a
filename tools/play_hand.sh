#!/usr/bin/env bash
# One whole hand at the table in a real X display, played as a user plays it: the table-server
# stand-in with the default table's computer players, the lobby stand-in opening the table
# (build/game/table.ini), the start button of the command strip clicked, the map dialog
# answered with Return, and the own board emptied by mouse clicks on its tiles, one pair after
# another as the server's "pair" line names them. Used by the display test of the table
# (tests/table/xvfb_hand.sh) and by the headless main job (tools/run.sh), both under xvfb-run.
#
#   play_hand.sh <game folder> <screen_tool> <framebuffer .xwd> <snapshot folder> <work folder>
#
# Needs DISPLAY (a 1024 x 768 screen whose framebuffer Xvfb keeps in the .xwd file) and
# xdotool, and the controls registered in the registry TORVANE_REGISTRY names. Writes
# hand_before.png (the table before the start), hand_during.png (half of the own board gone)
# and hand_after.png (the ranking) into the snapshot folder. Checks on the way that the
# computers' moves came (612 of their seats) and changed their boards on the screen (they rest
# after the middle picture, so that their tiles left at the end are known), and that the
# ranking list shows a row for every player with the names in rank order; exit 0 when the hand
# was played, 1 with a reason when not. PLAY_HAND_PACE sets the computers' time per pair (3000 ms; raised to three
# times the person's own when the machine plays slower, so that the person wins).
set -uo pipefail
game=$(cd "${1:?game folder}" && pwd)
tool=${2:?screen_tool}
fb=${3:?framebuffer}
shots=${4:?snapshot folder}
work=${5:?work folder}
pace=${PLAY_HAND_PACE:-3000}
mkdir -p "$shots" "$work"

server_pid=""
lobby_pid=""
# The lobby lets the table go on "stop" (the table then leaves the server); a script that
# writes to a program that already went must not die of it.
stop_lobby() {
  [ -n "$lobby_pid" ] || return 0
  if kill -0 "$lobby_pid" 2>/dev/null; then
    echo stop >&4 2>/dev/null
    for _ in $(seq 1 100); do kill -0 "$lobby_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$lobby_pid" 2>/dev/null
  fi
  wait "$lobby_pid" 2>/dev/null
  lobby_pid=""
}
cleanup() {
  # Only the processes this script started, by their ids.
  stop_lobby
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
}
trap '' PIPE
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
say() { echo "play_hand: $*"; }
fail() {
  echo "play_hand: FAILED: $*"
  echo "play_hand: the server's last lines:"
  tail -n 15 "$work/server.out" 2>/dev/null | sed 's/^/  /'
  exit 1
}
# poll <tenths of a second> <command...>: true as soon as the command is.
poll() {
  local n=$1
  shift
  for _ in $(seq 1 "$n"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}
count() { grep -c -E "$1" "$work/server.out" 2>/dev/null || true; }
more_than() { [ "$(count "$1")" -gt "$2" ]; }
shot() { cp "$fb" "$work/$1.xwd"; }
png() { "$tool" png "$work/$1.xwd" "$shots/$2.png" || fail "cannot write $shots/$2.png"; }

# ---- Where things are on the 1024 x 768 screen ---------------------------------------------
# The table window fills the screen; its play table's board host lies at (11, 36), 772 x 716
# (the play area less its margins). Inside the host the boards are laid out as the play table's
# layout does it: a row of five seat tiles as wide as the host / 5 and as high as picboard.png's
# proportions make them, the own board (480 x 480, border 5) centred across and, with the
# command strip (button_gray.png, six cells) below it, centred down the space under the row;
# another seat's board (100 x 100) at the right of its tile, 30 / 200 of the tile's height down.
png_size() { od -An -j16 -N8 -tu1 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4, $5 * 16777216 + $6 * 65536 + $7 * 256 + $8 }'; }
read -r pic_w pic_h < <(png_size "$game/image/picboard.png")
read -r strip_w strip_h < <(png_size "$game/image/button_gray.png")
[ "$(xdotool getdisplaygeometry 2>/dev/null)" = "1024 768" ] || fail "the screen is not 1024 x 768"
host_x=11 host_y=36 host_w=772 host_h=716
side=480 border=5 small=100
tile_w=$((host_w / 5))
tile_h=$((pic_w > 0 ? tile_w * pic_h / pic_w : 0))
tile_top=$((pic_h > 0 ? tile_h * 30 / pic_h : 0))
board_x=$((host_x + (host_w - side) / 2))
board_y=$(((host_h - strip_h - tile_h - side) / 2 + tile_h))
[ "$board_y" -lt "$tile_h" ] && board_y=$tile_h
board_y=$((host_y + board_y))
strip_x=$((host_x + (host_w - strip_w) / 2))
strip_y=$((board_y + side + 3))
# The centre of command button <index> (5 start, 3 re-arrange).
button_at() { echo "$((strip_x + strip_w * $1 / 6 + strip_w / 12)) $((strip_y + strip_h / 2))"; }
# The board of display location <1..5>: x y w h.
seat_board() { echo "$((host_x + tile_w * $1 - small - 5)) $((host_y + tile_top)) $small $small"; }

mkfifo "$work/server.in" "$work/lobby.in"
"$game/table_server" --port 0 --table "$game/table.ini" --pace "$pace" <"$work/server.in" >"$work/server.out" 2>&1 &
server_pid=$!
exec 3>"$work/server.in"
poll 100 grep -q '^listening ' "$work/server.out" || fail "the table server did not start"
port=$(sed -n 's/^listening \([0-9]*\)$/\1/p' "$work/server.out" | head -n 1)
awk -v port="$port" '/^\[/ { section = $0 } section == "[server]" && /^port=/ { $0 = "port=" port } { print }' \
  "$game/table.ini" >"$work/table.ini"
# The person's seat: the first [person<n>] section of the table without computer=1.
my_seat=$(awk 'function done() { if (p && s != "" && !c && first == "") first = s; s = ""; c = 0 }
               /^\[/ { done(); p = ($0 ~ /^\[person/) } p && /^computer=1/ { c = 1 } p && /^seatno=/ { s = substr($0, 8) }
               END { done(); print first }' "$game/table.ini")
[ -n "$my_seat" ] || fail "the table description seats no person"

"$game/lobby" --table "$work/table.ini" --wait <"$work/lobby.in" >"$work/lobby.out" 2>"$work/lobby.err" &
lobby_pid=$!
exec 4>"$work/lobby.in"
found_window() { xdotool search --onlyvisible --name '^Torvane$' >/dev/null 2>&1; }
poll 600 found_window || fail "the table window did not appear"
# The table logged in and may start: 601 came, and the computers said they are ready.
poll 600 more_than '^sent [0-9]+ code=601 ' 0 || fail "no 601 came"
conn=$(sed -n 's/^sent \([0-9]*\) code=601 .*/\1/p' "$work/server.out" | head -n 1)
say "the table is connection $conn, the person plays seat $my_seat"
# The border white frame one pixel outside the own board says the layout above is the table's.
white() { [ "$("$tool" color "$fb" "$((board_x - 1))" "$((board_y + 40))")" = FFFFFF ] &&
          [ "$("$tool" color "$fb" "$((board_x + side))" "$((board_y + side - 40))")" = FFFFFF ]; }
poll 300 white || fail "no white frame round the own board at ($board_x, $board_y)"
sleep 1  # the seat tiles and the ready marks paint
shot before
png before hand_before

# Start as the user does: the start button (the sixth of the strip), again while it is not
# yet enabled.
read -r sx sy < <(button_at 5)
xdotool search --onlyvisible --name '' 2>/dev/null | sort >"$work/windows.before"
for _ in $(seq 1 30); do
  xdotool mousemove "$sx" "$sy" click 1
  poll 20 more_than "^recv $conn code=602 " 0 && break
done
more_than "^recv $conn code=602 " 0 || fail "the start button sent no 602"
poll 300 more_than "^sent $conn code=606 " 0 || fail "no 606 named the chooser"
# The map dialog: Return takes its choice.
# The dialog is the visible window that was not there before the start.
map_dialog() {
  xdotool search --onlyvisible --name '' 2>/dev/null | sort >"$work/windows.now"
  comm -13 "$work/windows.before" "$work/windows.now" | head -n 1
}
dialog=""
for _ in $(seq 1 300); do
  dialog=$(map_dialog)
  [ -n "$dialog" ] && break
  sleep 0.1
done
[ -n "$dialog" ] || fail "the map dialog did not appear"
sleep 0.5
for _ in $(seq 1 20); do
  xdotool windowfocus "$dialog" 2>/dev/null
  sleep 0.2
  xdotool key Return
  poll 20 more_than "^recv $conn code=607 " 0 && break
done
more_than "^recv $conn code=607 " 0 || fail "the map dialog sent no 607"
poll 300 more_than "^sent $conn code=608 " 0 || fail "no 608 dealt the layout"
say "the map is chosen and every board is dealt"

# pair <seat>: "rows cols left first second" (or "... none") of the seat's board as the server
# holds it now.
ask_pair() {
  local before
  before=$(count "^(pair $1 |error: )")
  echo "pair $1" >&3
  poll 100 more_than "^(pair $1 |error: )" "$before" || return 1
  grep -E "^(pair $1 |error: )" "$work/server.out" | tail -n 1
}
left_of() { ask_pair "$1" | awk '$1 == "pair" { print $5 }'; }
sleep 1  # the layout is drawn on every board
shot dealt
declare -A dealt_left
computers=()
for s in 0 1 2 3 4 5; do
  [ "$s" = "$my_seat" ] && continue
  l=$(left_of "$s")
  [ -n "$l" ] || continue
  computers+=("$s")
  dealt_left[$s]=$l
done
[ "${#computers[@]}" -gt 0 ] || fail "no computer seat plays the hand"

declare -A final_left
computers_moved() {
  local s l
  for s in "${computers[@]}"; do
    l=$(left_of "$s")
    [ -n "$l" ] && [ "$l" -lt "${dealt_left[$s]}" ] || return 1
  done
}

# The own board, pair by pair.
read -r _ _ rows cols left0 _ < <(ask_pair "$my_seat")
[ -n "${cols:-}" ] && [ "$cols" -gt 0 ] || fail "the server holds no board for seat $my_seat"
cell_w=$(((side - 2 * border) / cols))
cell_h=$(((side - 2 * border) / rows))
at() { echo "$((board_x + border + cell_w * ($1 % cols) + cell_w / 2)) $((board_y + border + cell_h * ($1 / cols) + cell_h / 2))"; }
say "the own board: $rows x $cols cells, $left0 tiles"
# The computers must not win: once the person's time for a pair is known (a slow machine or a
# sanitizer build plays slower), their pace is set to at least three times it.
now_ms() { echo $(($(date +%s%N) / 1000000)); }
started=$(now_ms)
moves=0 arranges=0 during=""
while :; do
  if [ "$moves" = 3 ]; then
    per_pair=$((($(now_ms) - started) / 3))
    if [ $((per_pair * 3)) -gt "$pace" ]; then
      pace=$((per_pair * 3))
      echo "pace $pace" >&3
      say "a pair takes the person $per_pair ms: the computers' pace is now $pace ms"
    fi
  fi
  if more_than "^sent $conn code=640 " 0; then break; fi
  line=$(ask_pair "$my_seat") || fail "the server did not answer the pair line"
  [ "${line%% *}" = pair ] || break  # the hand is over
  read -r _ _ _ _ left first second <<<"$line"
  [ "$left" = 0 ] && break
  # The picture during the hand: half of the own board gone, and every computer seat has
  # removed a pair of its own (on a small map the person may get there first: then the last
  # pair waits for them).
  if [ -z "$during" ] && [ "$left" -le $((left0 / 2)) ]; then
    if [ "$left" -le 2 ]; then
      poll $((pace / 50 + 100)) computers_moved || fail "a computer seat removed no pair during the hand"
    fi
    if computers_moved; then
      shot during
      during=1
      # From here on the computers rest, so that the tiles they have left when the hand ends
      # are known (a move already due still comes, within a pace and a quarter).
      echo "pace 3600000" >&3
      rest_from=$(now_ms)
    fi
  fi
  if [ -n "$during" ] && [ "$left" = 2 ]; then
    while [ $(($(now_ms) - rest_from)) -lt $((pace * 5 / 4 + 200)) ]; do sleep 0.1; done
    for s in "${computers[@]}"; do
      final_left[$s]=$(left_of "$s")
      [ -n "${final_left[$s]}" ] || fail "no tiles left known for seat $s"
    done
  fi
  if [ "$first" = none ]; then
    # No pair links: the fourth button re-arranges the tiles left.
    arranges=$((arranges + 1))
    [ "$arranges" -le 6 ] || fail "no pair links after six re-arrangements"
    got=$(count "^sent $conn code=622 ")
    read -r ax ay < <(button_at 3)
    xdotool mousemove "$ax" "$ay" click 1
    poll 100 more_than "^sent $conn code=622 " "$got" || fail "the re-arrange button brought no 622"
    sleep 0.3
    continue
  fi
  sent=$(count "^recv $conn code=611 ")
  echoed=$(count "^sent $conn code=612 ")
  read -r x1 y1 < <(at "$first")
  read -r x2 y2 < <(at "$second")
  xdotool mousemove "$x1" "$y1" click 1
  sleep 0.05
  xdotool mousemove "$x2" "$y2" click 1
  poll 100 more_than "^recv $conn code=611 " "$sent" || fail "the clicks on cells $first and $second sent no 611"
  poll 100 more_than "^sent $conn code=612 " "$echoed" || fail "no 612 answered the move"
  moves=$((moves + 1))
done
say "the person removed $moves pairs ($arranges re-arrangements)"
[ $((moves * 2)) -eq "$left0" ] || fail "the hand ended before the own board was empty"
[ -n "$during" ] || fail "the hand ended before half of the own board was gone"
poll 300 more_than "^sent $conn code=640 " 0 || fail "no 640 ended the hand"

# The computers' moves: their 612s came, and their boards on the screen changed from the deal
# to the middle of the hand.
all612=$(count "^sent $conn code=612 ")
mine611=$(count "^recv $conn code=611 ")
[ "$all612" -gt "$mine611" ] || fail "no 612 of a computer seat came ($all612 612s for $mine611 own moves)"
say "$((all612 - mine611)) moves of the computer seats came"
location=1
for s in $(seq $((my_seat + 1)) $((my_seat + 5))); do
  seat=$((s % 6))
  if [ -n "${dealt_left[$seat]:-}" ]; then
    read -r bx by bw bh < <(seat_board "$location")
    changed=$("$tool" diff "$work/dealt.xwd" "$work/during.xwd" "$bx" "$by" "$bw" "$bh") || fail "cannot compare seat $seat's board"
    say "seat $seat (location $location): $changed pixels of its board changed"
    [ "$changed" -gt 50 ] || fail "seat $seat's board did not change on the screen"
    location=$((location + 1))
  fi
done

# The ranking: the list comes up over the emptied own board with a row for every player of
# the hand (its rows' background across a strip down the middle of the board; none there
# before the hand ended).
players=$((${#computers[@]} + 1))
rows_in() { "$tool" rows "$work/$1.xwd" "$((board_x + 200))" "$board_y" 80 "$side" F6FAFD; }
ranked() {
  shot after
  [ "$(rows_in after)" -ge "$players" ]
}
[ "$(rows_in during)" = 0 ] || fail "ranking rows were shown during the hand"
poll 100 ranked || fail "the ranking shows $(rows_in after) rows for $players players"
say "the ranking shows $(rows_in after) rows"

# The ranking's order: the person (no tiles left) first, then the seats by tiles left, ties in
# seat order. Each row's name (its second column) is found, drawn in the same font, in the
# person list of the right-hand column, whose rows (20 high) list the persons in the table
# description's order.
ranking_w=400
ranking_h=$((32 * (players + 1)))
ranking_x=$((host_x + (host_w - ranking_w) / 2))
ranking_y=$((board_y + side - ranking_h - 50))
for s in "${computers[@]}"; do
  [ -n "${final_left[$s]:-}" ] || fail "the tiles seat $s had left at the end are not known"
done
expected="$my_seat $(for s in "${computers[@]}"; do echo "${final_left[$s]} $s"; done | sort -n -k1,1 -k2,2 | awk '{ printf "%s%s", sep, $2; sep = " " }')"
listed=$(awk '/^\[person/ { p = 1; next } /^\[/ { p = 0 } p && /^seatno=/ { printf "%s ", substr($0, 8) }' "$game/table.ini")
index_of() { echo "$listed" | tr ' ' '\n' | grep -n -x "$1" | cut -d: -f1; }
first_y=""
first_index=""
k=0
for seat in $expected; do
  k=$((k + 1))
  found=$("$tool" find "$work/after.xwd" $((ranking_x + 52)) $((ranking_y + 32 * k)) 96 31 790 "$host_y" 233 $((768 - host_y))) ||
    fail "cannot read the ranking's row $k"
  [ "$found" != none ] || fail "the name in the ranking's row $k is not in the person list"
  y=${found#* }
  i=$(index_of "$seat")
  if [ -z "$first_y" ]; then
    first_y=$y first_index=$i
  elif [ "$y" -ne $((first_y + 20 * (i - first_index))) ]; then
    fail "the ranking's row $k does not name seat $seat (expected the seats in the order $expected)"
  fi
done
say "the ranking names the seats in the order $expected"
png during hand_during
png after hand_after
say "hand_before.png, hand_during.png and hand_after.png are in $shots"
stop_lobby
exit 0
