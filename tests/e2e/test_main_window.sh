#!/bin/bash
# The real main window under the window system shows exactly the pixels the headless program
# draws for the same input: the start screen; then with the pointer resting on the second view
# button (lit, its hint shown); then after a click on it (that view changes the window's shape).
# Each step waits for the window to show the headless picture, and the click comes only after
# the window shows the lit button, so the hover tracker has seen the pointer before the click in
# both runs, however slowly the real one goes. The window's shape cuts the same places out; only
# the CURRENT TIME clock differs (real time against the headless clock) and is left out. SIGTERM
# takes the close path: exit 0 and the dump written.
source "$(dirname "$0")/lib.sh"

OX=100
OY=80
# The second view button, in client pixels, and how long the pointer rests on it before and
# after the click (long enough for the hover look and the hint line).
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

# window_matches NAME: screenshots until the window shows the headless picture (at most 50
# tries, 10 s on an idle machine).
window_matches() {
  local name=$1 i
  for ((i = 0; i < 50; i++)); do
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
# The pointer rests on the view button, then clicks it where it rests; xdotool does the same.
headless_screenshot hover "move $VIEW_X $VIEW_Y" "wait $REST_MS"
headless_screenshot view "move $VIEW_X $VIEW_Y" "wait $REST_MS" "click $VIEW_X $VIEW_Y" "wait $REST_MS"
cmp -s "$WORK/start-headless.png" "$WORK/hover-headless.png" && fail "resting on the view button changed nothing"
cmp -s "$WORK/hover-headless.png" "$WORK/view-headless.png" && fail "the view button changed nothing"

# The pointer starts away from the window, as it does for the headless program.
xdotool mousemove --sync 1000 700
start_program --demo --speed 0 --print-window-id --dump "$WORK/dump.txt"
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
window_matches start

xdotool mousemove --sync $((OX + VIEW_X)) $((OY + VIEW_Y))
window_matches hover
xdotool click 1
window_matches view

kill -TERM "$PROGRAM_PID"
expect_exit 0
[ -s "$WORK/dump.txt" ] || fail "no dump written on the close path"
head -n 1 "$WORK/dump.txt" | grep -qx 'ActiveOperation 0' || fail "unexpected dump: $(head -n 3 "$WORK/dump.txt")"
echo "PASS"
