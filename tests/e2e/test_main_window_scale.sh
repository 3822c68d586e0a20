#!/bin/bash
# The real main window with --scale 2: every pixel the headless program draws at start-up is a
# 2 x 2 block on the screen, the shape's cut-outs included (the CURRENT TIME dial, which shows
# the real time, is left out).
source "$(dirname "$0")/lib.sh"

OX=20
OY=20
N=2
# The CURRENT TIME dial in the full view: centre (398, 344), radius 15.
CLOCK_DIAL=382,328,415,361

printf 'screenshot %s\n' "$WORK/start-headless.png" >"$WORK/start.script"
"$SECTORIX" --demo --script "$WORK/start.script" >"$WORK/headless.out" 2>&1 ||
  fail "the headless run failed: $(cat "$WORK/headless.out")"

xdotool mousemove --sync 1020 760
start_program --demo --speed 0 --print-window-id --scale "$N"
xdotool windowmove --sync "$WINDOW_ID" "$OX" "$OY"
for ((i = 0; i < 25; i++)); do
  import -window root "$WORK/start.png"
  python3 "$E2E_DIR/compare_window.py" "$WORK/start.png" "$OX" "$OY" "$WORK/start-headless.png" \
    --scale "$N" --ignore "$CLOCK_DIAL" >"$WORK/start.diff" && break
  sleep 0.2
done
[ "$i" -lt 25 ] || { cat "$WORK/start.diff" >&2; fail "the scaled window does not show the headless picture"; }

kill -TERM "$PROGRAM_PID"
expect_exit 0
echo "PASS"
