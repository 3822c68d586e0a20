#!/bin/bash
# The real main window under the window system shows exactly the pixels the headless program
# draws for the same input: the start screen, then after a click on the second view button and
# a pause (the hover hint has settled on both); that view changes the window's shape. The window's shape cuts the same places out; only the
# CURRENT TIME clock differs (real time against the headless clock) and is left out. SIGTERM
# takes the close path: exit 0 and the dump written.
source "$(dirname "$0")/lib.sh"

OX=100
OY=80
# The second view button, in client pixels, and how long the pointer then rests on it.
VIEW_X=359
VIEW_Y=296
REST_MS=1500
# The CURRENT TIME dial in the full view: centre (398, 344), radius 15.
CLOCK_DIAL=382,328,415,361

headless_screenshot() {
  local name=$1
  shift
  printf '%s\n' "$@" "screenshot $WORK/$name-headless.png" >"$WORK/$name.script"
  "$SECTORIX" --demo --script "$WORK/$name.script" >"$WORK/$name-headless.out" 2>&1 ||
    fail "the headless run for $name failed: $(cat "$WORK/$name-headless.out")"
}

# window_matches NAME: screenshots until the window shows the headless picture (at most 5 s).
window_matches() {
  local name=$1 i
  for ((i = 0; i < 25; i++)); do
    import -window root "$WORK/$name.png"
    if python3 "$E2E_DIR/compare_window.py" "$WORK/$name.png" "$OX" "$OY" \
      "$WORK/$name-headless.png" --ignore "$CLOCK_DIAL" >"$WORK/$name.diff"; then
      return 0
    fi
    sleep 0.2
  done
  cat "$WORK/$name.diff" >&2
  fail "the window does not show the headless picture $name"
}

headless_screenshot start
# xdotool moves the pointer there before it clicks; the script does the same.
headless_screenshot view "move $VIEW_X $VIEW_Y" "click $VIEW_X $VIEW_Y" "wait $REST_MS"
cmp -s "$WORK/start-headless.png" "$WORK/view-headless.png" && fail "the view button changed nothing"

# The pointer starts away from the window, as it does for the headless program.
xdotool mousemove --sync 1000 700
start_program --demo --speed 0 --print-window-id --dump "$WORK/dump.txt"
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
window_matches start

xdotool mousemove --sync $((OX + VIEW_X)) $((OY + VIEW_Y)) click 1
sleep "$(awk -v ms="$REST_MS" 'BEGIN {print ms / 1000}')"
window_matches view

kill -TERM "$PROGRAM_PID"
expect_exit 0
[ -s "$WORK/dump.txt" ] || fail "no dump written on the close path"
head -n 1 "$WORK/dump.txt" | grep -qx 'ActiveOperation 0' || fail "unexpected dump: $(head -n 3 "$WORK/dump.txt")"
echo "PASS"
