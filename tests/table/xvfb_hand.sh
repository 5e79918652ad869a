#!/usr/bin/env bash
# One whole hand in a real X display (Xvfb through xvfb-run, input injected with xdotool),
# played by tools/play_hand.sh: the start button and the map dialog as a user answers them,
# the own board emptied by clicks on its tiles while the computer players remove pairs of
# theirs, and the ranking at the end. The pictures before, during and after the hand are kept
# in <build folder>/tests/snapshots/. Exit 77 (skipped) with a message only where no X server
# or xdotool is there.
#   xvfb_hand.sh <build folder>
set -uo pipefail
build=$(cd "${1:?build folder}" && pwd)
game="$build/game"
root=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${XVFB_HAND_INNER:-}" != "1" ]; then
  source "$root/tools/xvfb_screen.sh"
  if missing=$(xvfb_missing_tool); then
    echo "xvfb_hand: skipped: $missing is not installed (tools/setup.sh installs it)"
    exit 77
  fi
  work=$(mktemp -d "${TMPDIR:-/tmp}/torvane-hand-XXXXXX")
  export XVFB_WORK="$work"
  XVFB_HAND_INNER=1 xvfb_screen "$work" bash "$0" "$build"
  rc=$?
  if [ $rc -eq 0 ]; then rm -rf "$work"; else echo "xvfb_hand: the run's files are in $work"; fi
  exit $rc
fi

# ---- Inside the X session ------------------------------------------------------------------
work="$XVFB_WORK"
if ! xdotool getmouselocation >/dev/null 2>&1; then
  echo "xvfb_hand: skipped: the X server did not start"
  exit 77
fi
export TORVANE_REGISTRY="$work/registry"
"$game/regsvr" PtbControls.so link.so Pavolet.so >/dev/null || exit 1
bash "$root/tools/play_hand.sh" "$game" "$build/tests/screen_tool" "$work/Xvfb_screen0" \
  "$build/tests/snapshots" "$work/hand"
